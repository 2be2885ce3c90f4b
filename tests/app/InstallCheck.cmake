# Installs the build into a temporary prefix and checks that desktops find the program:
# the program under bin/, the .desktop entry and the icon in the freedesktop places.
# Run by CTest as: cmake -DBUILD_DIR=<build> -P InstallCheck.cmake
if(NOT EXISTS "${BUILD_DIR}/ondrel-quen")
    message(STATUS "SKIPPED: the program is not built")
    return()
endif()

set(temp "/tmp")
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(temp "$ENV{TMPDIR}")
endif()
string(RANDOM LENGTH 10 tag)
set(WORK_DIR "${temp}/ondrel-install-${tag}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(path bin/ondrel-quen share/applications/ondrel-quen.desktop share/icons/hicolor/512x512/apps/ondrel-quen.png)
    if(NOT EXISTS "${prefix}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file(READ "${prefix}/share/applications/ondrel-quen.desktop" entry)
foreach(line "Exec=ondrel-quen" "Icon=ondrel-quen" "Categories=AudioVideo;Audio;Mixer;" "Type=Application")
    string(FIND "${entry}" "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()

find_program(validate desktop-file-validate)
if(validate)
    execute_process(COMMAND "${validate}" "${prefix}/share/applications/ondrel-quen.desktop" RESULT_VARIABLE valid)
    if(NOT valid EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate refused the entry")
    endif()
endif()

# The icon is the drawn logo, square as the icon theme wants it.
file(READ "${prefix}/share/icons/hicolor/512x512/apps/ondrel-quen.png" head LIMIT 24 HEX)
string(SUBSTRING "${head}" 32 16 size)
if(NOT size STREQUAL "0000020000000200")
    message(FATAL_ERROR "the icon is not 512 x 512: ${size}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
