# Helpers that every folder's CMakeLists uses: one library per folder, named after its path,
# its tests in tests/, its benchmarks in bench/ and its fuzz targets in fuzz/.

set(PW_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND PW_WARNINGS -Wshadow=local)
endif()

# pw_layer(<name> <text>) and pw_folder(<folder> ...): the declaration in cmake/Layers.cmake.
function(pw_layer name text)
    set_property(GLOBAL APPEND PROPERTY PW_LAYERS ${name})
    set_property(GLOBAL PROPERTY PW_CURRENT_LAYER ${name})
endfunction()

function(pw_folder folder)
    cmake_parse_arguments(ARG "UI;SANITIZED" "HOLDS" "DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_HOLDS)
        message(FATAL_ERROR "pw_folder(${folder}): needs HOLDS and takes only DEPENDS, PRIVATE_DEPENDS, "
                            "TEST_DEPENDS, UI and SANITIZED (got: ${ARG_UNPARSED_ARGUMENTS})")
    endif()
    get_property(declared GLOBAL PROPERTY PW_DECLARED_FOLDERS)
    if(folder IN_LIST declared)
        message(FATAL_ERROR "pw_folder(${folder}) is declared twice")
    endif()
    foreach(dep IN LISTS ARG_DEPENDS ARG_PRIVATE_DEPENDS ARG_TEST_DEPENDS)
        if(NOT dep IN_LIST declared AND NOT dep IN_LIST ARG_TEST_DEPENDS)
            message(FATAL_ERROR "pw_folder(${folder}) depends on ${dep}, which is not declared above it")
        endif()
    endforeach()
    get_property(layer GLOBAL PROPERTY PW_CURRENT_LAYER)
    string(REPLACE "/" "_" target ${folder})
    set_property(GLOBAL APPEND PROPERTY PW_DECLARED_FOLDERS ${folder})
    set_property(GLOBAL APPEND PROPERTY PW_DECLARED_TARGETS ${target})
    set_property(GLOBAL PROPERTY PW_LAYER_${target} ${layer})
    set_property(GLOBAL PROPERTY PW_UI_${target} ${ARG_UI})
    set_property(GLOBAL PROPERTY PW_SANITIZED_${target} ${ARG_SANITIZED})
    foreach(kind DEPENDS PRIVATE_DEPENDS TEST_DEPENDS)
        set(targets "")
        foreach(dep IN LISTS ARG_${kind})
            string(REPLACE "/" "_" dep ${dep})
            list(APPEND targets ${dep})
        endforeach()
        set_property(GLOBAL PROPERTY PW_${kind}_${target} ${targets})
    endforeach()
endfunction()

# pw_folder_closure(<out> <folders>): the folders with every folder they need to build and test.
function(pw_folder_closure out)
    set(result "")
    set(todo ${ARGN})
    while(todo)
        list(POP_FRONT todo folder)
        if(folder IN_LIST result)
            continue()
        endif()
        list(APPEND result ${folder})
        string(REPLACE "/" "_" target ${folder})
        get_property(declared GLOBAL PROPERTY PW_DECLARED_FOLDERS)
        foreach(kind DEPENDS PRIVATE_DEPENDS TEST_DEPENDS)
            get_property(deps GLOBAL PROPERTY PW_${kind}_${target})
            foreach(dep IN LISTS deps)
                foreach(candidate IN LISTS declared)
                    string(REPLACE "/" "_" candidate_target ${candidate})
                    if(candidate_target STREQUAL dep)
                        list(APPEND todo ${candidate})
                    endif()
                endforeach()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# pw_library(<name> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# Declares the library of the current folder, whose headers are included by path from the
# repository root. It links the libraries that cmake/Layers.cmake declares for the folder;
# DEPENDS and PRIVATE_DEPENDS name outside libraries (Qt, system packages). A library of ours
# named there must be declared too.
function(pw_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" expected ${folder})
    if(NOT name STREQUAL expected)
        message(FATAL_ERROR "The library of ${folder} is named ${expected}, not ${name}")
    endif()
    get_property(targets GLOBAL PROPERTY PW_DECLARED_TARGETS)
    if(NOT name IN_LIST targets)
        message(FATAL_ERROR "${folder} is not declared: add a pw_folder(${folder} ...) to cmake/Layers.cmake")
    endif()
    get_property(public GLOBAL PROPERTY PW_DEPENDS_${name})
    get_property(private GLOBAL PROPERTY PW_PRIVATE_DEPENDS_${name})
    get_property(ui GLOBAL PROPERTY PW_UI_${name})
    foreach(kind DEPENDS PRIVATE_DEPENDS)
        set(outside "")
        foreach(dep IN LISTS ARG_${kind})
            if(dep IN_LIST targets)
                if(NOT dep IN_LIST public AND NOT dep IN_LIST private)
                    message(FATAL_ERROR "${name} uses ${dep}: declare it in pw_folder(${folder} ...) in cmake/Layers.cmake")
                endif()
            elseif(dep MATCHES "^Qt5::(Gui|Widgets|PrintSupport|Svg|OpenGL)$" AND NOT ui)
                message(FATAL_ERROR "${name} links ${dep}: only libraries declared UI may use Qt Gui or Widgets")
            elseif(dep MATCHES "^Qt5::" AND folder MATCHES "^platform/")
                message(FATAL_ERROR "${name} links ${dep}: platform/ builds without Qt")
            elseif(dep MATCHES "^Qt5::(Widgets|PrintSupport)$" AND folder MATCHES "^(folidex|pixomer)(/|$)")
                message(FATAL_ERROR "${name} links ${dep}: the viewer's windows are wxWidgets and the image-control "
                                    "module has no window, so folidex/ and pixomer/ use no Qt Widgets")
            else()
                list(APPEND outside ${dep})
            endif()
        endforeach()
        set(outside_${kind} ${outside})
    endforeach()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE ${PW_WARNINGS})
    if(PW_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    target_link_libraries(${name} PUBLIC ${public} ${outside_DEPENDS} PRIVATE ${private} ${outside_PRIVATE_DEPENDS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # A library of eight or more sources precompiles the standard and Qt headers its sources
    # share (cmake/LibraryPrecompiled.h); below that the header costs more than it saves.
    set(compiled ${ARG_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    list(LENGTH compiled compiled_count)
    if(PW_PRECOMPILE AND compiled_count GREATER_EQUAL 8)
        target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/LibraryPrecompiled.h)
        foreach(source IN LISTS ARG_SOURCES)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
            if(generated)
                set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        endif()
    endif()
endfunction()

# pw_built_for_tests(<out>): true when the current folder's tests, benchmarks and fuzz targets are
# built: always in the whole build; with PW_FOLDERS only for the folders named there, so a tree
# narrowed to some folders builds the folders they need as libraries alone.
function(pw_built_for_tests out)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
    if(PW_FOLDERS STREQUAL "" OR folder IN_LIST PW_FOLDERS)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# pw_tests(<library> [TARGET <name>] SOURCES ... [UNITY_SOURCES ...] [DEPENDS ...] [LABELS ...]
#          [ENVIRONMENT ...] [PRECOMPILE <headers>])
# Builds <library>_tests (or <name>, for a second test program with other labels) and registers
# one CTest test per GoogleTest case, labelled with the folder and LABELS. A program of four or
# more sources precompiles cmake/TestPrecompiled.h and the PRECOMPILE headers (paths from the
# repository root: the heavy headers most of its sources include) unless PW_PRECOMPILE is off;
# for fewer sources the header costs more than it saves. UNITY_SOURCES are sources known to
# compile together: unless PW_UNITY_BUILD is off they are built PW_UNITY_BATCH_SIZE to a unit
# (a source whose helpers clash with another's stays in SOURCES, built on its own).
function(pw_tests library)
    cmake_parse_arguments(ARG "" "TARGET" "SOURCES;UNITY_SOURCES;DEPENDS;LABELS;ENVIRONMENT;PRECOMPILE" ${ARGN})
    pw_built_for_tests(wanted)
    if(NOT wanted)
        return()
    endif()
    set(target ${library}_tests)
    if(ARG_TARGET)
        set(target ${ARG_TARGET})
    endif()
    add_executable(${target} ${ARG_SOURCES} ${ARG_UNITY_SOURCES})
    if(PW_UNITY_BUILD AND ARG_UNITY_SOURCES)
        # Group mode: only the sources named are joined, in groups of the batch size in the order
        # given; every other source stays a unit of its own.
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
        # A fixture in a source's anonymous namespace is right in its own file; joined into one
        # unit GCC takes the source for a header and warns.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
        set(index 0)
        foreach(source IN LISTS ARG_UNITY_SOURCES)
            math(EXPR group "${index} / ${PW_UNITY_BATCH_SIZE}")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${target}_${group}")
            math(EXPR index "${index} + 1")
        endforeach()
    endif()
    list(APPEND ARG_SOURCES ${ARG_UNITY_SOURCES})
    target_compile_options(${target} PRIVATE ${PW_WARNINGS})
    # The test programs' own code is not optimised and carries line tables only: it builds in
    # less than half the time of -O2 -g, and the libraries it tests keep the tree's flags.
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O0>" "$<$<CONFIG:RelWithDebInfo>:-g1>")
    target_link_libraries(${target} PRIVATE ${library} ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    set(compiled ${ARG_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    list(LENGTH compiled compiled_count)
    if(PW_PRECOMPILE AND compiled_count GREATER_EQUAL 4)
        set(headers ${PROJECT_SOURCE_DIR}/cmake/TestPrecompiled.h)
        foreach(header IN LISTS ARG_PRECOMPILE)
            list(APPEND headers ${PROJECT_SOURCE_DIR}/${header})
        endforeach()
        target_precompile_headers(${target} PRIVATE ${headers})
        # Generated sources (resources compiled into the program) are built as they are.
        foreach(source IN LISTS ARG_SOURCES)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
            if(generated)
                set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
        # ccache caches a clang header only without its build time stamp.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        endif()
    endif()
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
    pw_built_for_tests(wanted)
    if(NOT wanted)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PW_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
endfunction()

# pw_fuzzer(<name> SOURCES ... DEPENDS ... CORPUS <dir> [OPTIONS <libFuzzer options>])
# With PW_FUZZ a libFuzzer target, run by scripts/test.sh with OPTIONS (such as a -max_len above
# the largest starting input); otherwise a plain program that replays every file of the corpus folder
# through the same entry point, registered as a CTest test.
function(pw_fuzzer name)
    pw_built_for_tests(wanted)
    if(NOT wanted)
        return()
    endif()
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPENDS;OPTIONS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PW_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    if(PW_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # The test script finds every fuzzer and its corpus here.
        list(JOIN ARG_OPTIONS " " options)
        file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers/${name}
             CONTENT "$<TARGET_FILE:${name}>\n${ARG_CORPUS}\n${options}\n")
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
        add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
        set_tests_properties(${name}.replay PROPERTIES LABELS "${folder};fuzz")
    endif()
endfunction()
