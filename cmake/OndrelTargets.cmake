# Helpers shared by every subsystem library, test program and benchmark.
#
# All of them reuse one precompiled header of the JUCE module headers. For that the
# compile definitions and options of every target must equal those of ondrel_pch,
# so targets add include folders and link libraries only.

set(ONDREL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

add_library(ondrel_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/OndrelPch.cpp")
target_link_libraries(ondrel_pch PUBLIC ondrel_juce)
target_compile_options(ondrel_pch PRIVATE ${ONDREL_WARNINGS})
target_precompile_headers(ondrel_pch PRIVATE "${CMAKE_CURRENT_LIST_DIR}/OndrelPch.h")

# ondrel_library(<name> [SOURCES <files...>] [LINK <targets...>])
# A subsystem's static library. "src" is on the include path, so headers are included
# as "engine/AudioEngine.h", "core/Translation.h" and so on.
#
# Besides SOURCES, the files "<name>.sources.cmake" and "<name>.<area>.sources.cmake"
# of the library's folder are included: each holds one area's part of the source list
# (ondrel_sources), so the areas of a subsystem keep their lists apart.
macro(ondrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    ondrel_anchor_source(_ondrel_anchor ${name})
    add_library(${name} STATIC ${ARG_SOURCES} "${_ondrel_anchor}")
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ondrel_juce ${ARG_LINK})
    target_compile_options(${name} PRIVATE ${ONDREL_WARNINGS})
    target_precompile_headers(${name} REUSE_FROM ondrel_pch)
    ondrel_include_source_lists(${name})
endmacro()

# ondrel_sources(<target> <files...>): adds sources from a "*.sources.cmake" list.
function(ondrel_sources name)
    target_sources(${name} PRIVATE ${ARGN})
endfunction()

# ondrel_anchor_source(<var> <target>): an empty source file in the build folder, so that
# a target exists before its first real source file does.
function(ondrel_anchor_source var name)
    set(anchor "${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp")
    if(NOT EXISTS "${anchor}")
        file(WRITE "${anchor}" "// Keeps the target non-empty.\n")
    endif()
    set(${var} "${anchor}" PARENT_SCOPE)
endfunction()

# ondrel_program(<name> <support library> <sources...>): a test or benchmark program with
# its source lists, the shared warnings and the shared precompiled header.
macro(ondrel_program name support)
    ondrel_anchor_source(_ondrel_anchor ${name})
    add_executable(${name} ${ARGN} "${_ondrel_anchor}")
    ondrel_include_source_lists(${name})
    target_link_libraries(${name} PRIVATE ${support})
    target_compile_options(${name} PRIVATE ${ONDREL_WARNINGS})
    target_precompile_headers(${name} REUSE_FROM ondrel_pch)
endmacro()

macro(ondrel_include_source_lists name)
    file(GLOB _ondrel_lists CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/${name}.sources.cmake"
        "${CMAKE_CURRENT_SOURCE_DIR}/${name}.*.sources.cmake")
    list(SORT _ondrel_lists)
    foreach(_ondrel_list IN LISTS _ondrel_lists)
        include("${_ondrel_list}")
    endforeach()
endmacro()

# ondrel_test(<name> [SOURCES <files...>] [LINK <targets...>] [LABELS <labels...>])
# A GoogleTest program whose cases CTest discovers; "<name>[.<area>].sources.cmake"
# files in its folder add sources as for libraries. Label "display": the test sees the virtual
# display of scripts/test (all others run with no DISPLAY). Label "jack": the test
# needs the private JACK server of scripts/test (ONDREL_TEST_JACK_SERVER names it).
function(ondrel_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
    ondrel_program(${name} ondrel_test_support ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    # Only tests labelled "display" see the virtual display; the rest stay headless.
    set(env "DISPLAY=")
    set(serial FALSE)
    if("display" IN_LIST ARG_LABELS)
        set(env "ONDREL_TEST_DISPLAY=1")
        # Windows on one display share its keyboard focus: one display test at a time.
        set(serial TRUE)
        # The test display has no window manager: its atoms are made before JUCE starts.
        target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/BareDisplayAtoms.cpp")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}" RUN_SERIAL ${serial})
endfunction()

# ondrel_bench(<name> SOURCES <files...> [LINK <targets...>])
# "<name>[.<area>].sources.cmake" files add sources as for libraries.
function(ondrel_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    ondrel_program(${name} ondrel_bench_support ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()
