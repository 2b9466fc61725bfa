# Makes the viewer's installer from the built viewer: the program stripped, with the libraries it
# needs that a desktop does not have, packed below the set-up script; and the source that carries
# the installer into the main program's school export.
#   cmake -DVIEWER=<Folidex> -DSTUB=<setup-stub.sh> -DSTRIP=<strip> -DOUT=<folder> -P MakeViewerInstaller.cmake
cmake_minimum_required(VERSION 3.25)

set(stage ${OUT}/stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/viewer/lib)

# What every Linux desktop has: the C and C++ run-time, GTK and the libraries under it, the
# window system's and the system's own. Everything else the viewer loads travels with it.
set(system_libraries
    "ld-linux" "libc\\.so" "libm\\.so" "libdl\\.so" "libpthread\\.so" "librt\\.so" "libresolv\\.so"
    "libstdc\\+\\+\\.so" "libgcc_s\\.so"
    "libgtk-3" "libgdk-3" "libgdk_pixbuf" "libglib-2" "libgobject-2" "libgio-2" "libgmodule-2"
    "libgthread-2" "libpango" "libcairo" "libatk" "libatspi" "libepoxy" "libharfbuzz" "libfontconfig"
    "libfreetype" "libfribidi" "libthai" "libdatrie" "libpixman" "libgraphite2" "libX" "libxcb"
    "libxkbcommon" "libwayland" "libdbus" "libsystemd" "libmount" "libblkid" "libselinux" "libffi"
    "libICE" "libSM" "libuuid" "libexpat" "libbrotli" "libbsd" "libmd\\.so" "libcap" "libgcrypt"
    "libgpg-error" "liblz4" "libzstd" "liblzma" "libz\\.so" "libpcre2-8" "libGL" "libEGL"
    # The printing system and the network's security libraries under it.
    "libcups" "libgnutls" "libavahi" "libkrb5" "libgssapi" "libk5crypto" "libcom_err" "libkeyutils"
    "libp11-kit" "libtasn1" "libnettle" "libhogweed" "libgmp" "libidn2" "libunistring")
list(TRANSFORM system_libraries PREPEND "(^|/)")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${VIEWER}
    RESOLVED_DEPENDENCIES_VAR libraries
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    POST_EXCLUDE_REGEXES ${system_libraries})
# Qt, where the viewer draws through it (printing), loads its offscreen platform and picture
# formats as plugins: they travel in the program's folder, which qt.conf names as Qt's plugin
# folder (so that a Qt of another version on the computer does not lend its own).
set(plugins)
foreach(library IN LISTS libraries)
    if(library MATCHES "/libQt5Gui\\.so")
        get_filename_component(qt_libraries ${library} DIRECTORY)
        foreach(plugin platforms/libqoffscreen.so imageformats/libqsvg.so imageformats/libqjpeg.so
                       imageformats/libqgif.so imageformats/libqico.so)
            if(EXISTS ${qt_libraries}/qt5/plugins/${plugin})
                list(APPEND plugins ${plugin})
                get_filename_component(folder ${plugin} DIRECTORY)
                file(MAKE_DIRECTORY ${stage}/viewer/${folder})
                file(COPY_FILE ${qt_libraries}/qt5/plugins/${plugin} ${stage}/viewer/${plugin})
            endif()
        endforeach()
        if(NOT plugins)
            message(FATAL_ERROR "The viewer uses Qt, whose plugins are not found below ${qt_libraries}/qt5/plugins")
        endif()
        list(TRANSFORM plugins PREPEND ${qt_libraries}/qt5/plugins/ OUTPUT_VARIABLE plugin_paths)
        file(GET_RUNTIME_DEPENDENCIES
            MODULES ${plugin_paths}
            RESOLVED_DEPENDENCIES_VAR plugin_libraries
            UNRESOLVED_DEPENDENCIES_VAR plugin_unresolved
            POST_EXCLUDE_REGEXES ${system_libraries})
        list(APPEND libraries ${plugin_libraries})
        list(APPEND unresolved ${plugin_unresolved})
        list(REMOVE_DUPLICATES libraries)
        file(WRITE ${stage}/viewer/qt.conf "[Paths]\nPlugins=.\n")
        break()
    endif()
endforeach()
if(unresolved)
    message(FATAL_ERROR "The viewer needs libraries that are not found: ${unresolved}")
endif()
foreach(library IN LISTS libraries)
    # Under the name the program asks for (the link's target, not the versioned file).
    get_filename_component(name ${library} NAME)
    file(REAL_PATH ${library} real)
    file(COPY_FILE ${real} ${stage}/viewer/lib/${name})
endforeach()
execute_process(COMMAND ${STRIP} --strip-all -o ${stage}/viewer/Folidex ${VIEWER} COMMAND_ERROR_IS_FATAL ANY)

# The same bytes for the same viewer: files in name order with a fixed time.
file(GLOB_RECURSE packed RELATIVE ${stage} ${stage}/viewer/*)
list(SORT packed)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cfz ${OUT}/viewer.tar.gz --format=gnutar "--mtime=2000-01-01 00:00:00 UTC"
                        ${packed}
    WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${OUT}/viewer.tar.gz payload_sha256)
file(READ ${STUB} script)
string(REPLACE "@PAYLOAD_SHA256@" "${payload_sha256}" script "${script}")
file(WRITE ${OUT}/setup-script.sh "${script}")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${OUT}/setup-script.sh ${OUT}/viewer.tar.gz
    OUTPUT_FILE ${OUT}/SETUP.EXE.new COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${OUT}/SETUP.EXE.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                            WORLD_READ WORLD_EXECUTE)
file(RENAME ${OUT}/SETUP.EXE.new ${OUT}/SETUP.EXE)
file(REMOVE_RECURSE ${stage} ${OUT}/viewer.tar.gz ${OUT}/setup-script.sh)

# The digest stands in the source text, so that a compiler cache never mistakes a new installer
# for the old one.
file(SHA256 ${OUT}/SETUP.EXE installer_sha256)
file(WRITE ${OUT}/ViewerInstallerData.cpp.new
"// Made by the viewer's build: the viewer's installer, written by the school export as SETUP.EXE.
#include <cstddef>
#include <span>

extern \"C\" const unsigned char pw_viewer_installer_begin[];
extern \"C\" const unsigned char pw_viewer_installer_end[];

asm(\".section .rodata.pw_viewer_installer,\\\"a\\\",@progbits\\n\"
    \".balign 16\\n\"
    \".globl pw_viewer_installer_begin\\n\"
    \".hidden pw_viewer_installer_begin\\n\"
    \"pw_viewer_installer_begin:\\n\"
    \"# ${installer_sha256}\\n\"
    \".incbin \\\"${OUT}/SETUP.EXE\\\"\\n\"
    \".globl pw_viewer_installer_end\\n\"
    \".hidden pw_viewer_installer_end\\n\"
    \"pw_viewer_installer_end:\\n\"
    \".previous\\n\");

std::span<const unsigned char> ViewerInstallerImage()
{
    return {pw_viewer_installer_begin, std::size_t(pw_viewer_installer_end - pw_viewer_installer_begin)};
}
")
file(COPY_FILE ${OUT}/ViewerInstallerData.cpp.new ${OUT}/ViewerInstallerData.cpp ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/ViewerInstallerData.cpp.new)
