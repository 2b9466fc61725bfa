# Helpers that every folder's CMakeLists uses: one library per folder, named after its path,
# its tests in tests/, its benchmarks in bench/ and its fuzz targets in fuzz/.

set(PW_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND PW_WARNINGS -Wshadow=local)
endif()

# pw_library(<name> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# Declares a library whose headers are included by path from the repository root.
function(pw_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE ${PW_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# pw_tests(<library> [TARGET <name>] SOURCES ... [DEPENDS ...] [LABELS ...] [ENVIRONMENT ...])
# Builds <library>_tests (or <name>, for a second test program with other labels) and registers
# one CTest test per GoogleTest case, labelled with the folder and LABELS.
function(pw_tests library)
    cmake_parse_arguments(ARG "" "TARGET" "SOURCES;DEPENDS;LABELS;ENVIRONMENT" ${ARGN})
    set(target ${library}_tests)
    if(ARG_TARGET)
        set(target ${ARG_TARGET})
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${PW_WARNINGS})
    target_link_libraries(${target} PRIVATE ${library} ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
    # gtest_discover_tests splits list-valued properties, so the labels and the environment are
    # set by a script of our own that CTest runs after the discovered tests are declared.
    set(labels ${folder} ${ARG_LABELS})
    set(env "PW_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "QT_QPA_PLATFORM=offscreen" ${ARG_ENVIRONMENT})
    gtest_discover_tests(${target}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        TEST_LIST ${target}_TESTS
        DISCOVERY_TIMEOUT 60)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
    file(WRITE ${script}
        "if(${target}_TESTS)\n"
        "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\" ENVIRONMENT \"${env}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# pw_benchmark(<name> SOURCES ... DEPENDS ...): a Google Benchmark program, not a test.
function(pw_benchmark name)
    if(NOT PW_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PW_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
endfunction()

# pw_fuzzer(<name> SOURCES ... DEPENDS ... CORPUS <dir>)
# With PW_FUZZ a libFuzzer target; otherwise a plain program that replays every file of the corpus
# folder through the same entry point, registered as a CTest test.
function(pw_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PW_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    if(PW_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # The test script finds every fuzzer and its corpus here.
        file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers/${name} CONTENT "$<TARGET_FILE:${name}>\n${ARG_CORPUS}\n")
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
        add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
        set_tests_properties(${name}.replay PROPERTIES LABELS "${folder};fuzz")
    endif()
endfunction()
