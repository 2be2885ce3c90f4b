# Helpers shared by every subsystem library, test program and benchmark.
#
# Precompiled headers come in kinds, by the JUCE modules a target uses:
#   dsp      core, events, data structures, audio basics, audio formats, dsp
#   devices  dsp and audio devices (the engine and what runs the device callback)
#   gui      every module the program links (graphics, GUI, plug-in hosting, ...)
# Each kind is compiled once (ondrel_pch_<kind>, and ondrel_pch_<kind>_test with
# GoogleTest's headers for the test programs) and reused by every target of that kind.
# dsp and devices are made over ondrel_juce_audio, gui over ondrel_juce_gui, and a target
# of a kind links that library. For reuse the compile definitions and options of a target
# must equal those of its precompiled header, so targets add include folders and link
# libraries only; a target of the dsp or devices kind that reaches ondrel_juce_gui through
# a link gets the window modules' definitions, and its compiles stop at the precompiled
# header (-Werror=invalid-pch).

# -Wno-subobject-linkage: in a unity batch the sources after the first count as headers,
# and a class of one file's unnamed namespace would be warned about for nothing.
set(ONDREL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Wno-subobject-linkage
    -Werror=invalid-pch)

# Test programs compile their own sources without optimisation (the code under test keeps
# -O2): a test source costs a third less to compile than at -O1, and the suite runs no longer.
set(ONDREL_TEST_OPTIONS -O0)

# Libraries, test and benchmark programs marked UNITY compile their sources in batches of
# this many files (CMake's unity build), so the per-source cost of loading JUCE's headers is
# paid once a batch. File-local names must then differ between the files of one library.
set(ONDREL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

set(ONDREL_PCH_MODULES_dsp
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats juce_dsp)
set(ONDREL_PCH_MODULES_devices ${ONDREL_PCH_MODULES_dsp} juce_audio_devices)
set(ONDREL_PCH_MODULES_gui ${ONDREL_PCH_MODULES_devices} ${ONDREL_JUCE_WINDOW_MODULES})
set(ONDREL_PCH_JUCE_dsp ondrel_juce_audio)
set(ONDREL_PCH_JUCE_devices ondrel_juce_audio)
set(ONDREL_PCH_JUCE_gui ondrel_juce_gui)

# ondrel_use_pch(<target> <kind> [TEST]): <target> reuses the precompiled header of <kind>
# (with GoogleTest's headers for TEST), made on first use, and links the JUCE library it is
# made over.
function(ondrel_use_pch target kind)
    cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
    if(NOT DEFINED ONDREL_PCH_MODULES_${kind})
        message(FATAL_ERROR "${target}: unknown precompiled header kind '${kind}' (dsp, devices or gui)")
    endif()
    set(pch ondrel_pch_${kind})
    if(ARG_TEST)
        set(pch ${pch}_test)
    endif()
    if(NOT TARGET ${pch})
        set(header "${PROJECT_BINARY_DIR}/pch/${pch}.h")
        set(text "#pragma once\n\n// The JUCE module headers of the \"${kind}\" kind, precompiled once.\n")
        foreach(module IN LISTS ONDREL_PCH_MODULES_${kind})
            string(APPEND text "#include <${module}/${module}.h>\n")
        endforeach()
        if(ARG_TEST)
            string(APPEND text "\n#include <gtest/gtest.h>\n#include <gmock/gmock.h>\n")
        endif()
        file(CONFIGURE OUTPUT "${header}" CONTENT "${text}")
        add_library(${pch} STATIC "${PROJECT_SOURCE_DIR}/cmake/OndrelPch.cpp")
        target_link_libraries(${pch} PUBLIC ${ONDREL_PCH_JUCE_${kind}})
        target_compile_options(${pch} PRIVATE ${ONDREL_WARNINGS})
        if(ARG_TEST)
            target_link_libraries(${pch} PUBLIC GTest::gtest GTest::gmock)
            target_compile_options(${pch} PRIVATE ${ONDREL_TEST_OPTIONS})
        endif()
        target_precompile_headers(${pch} PRIVATE "${header}")
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
    target_link_libraries(${target} PRIVATE ${ONDREL_PCH_JUCE_${kind}})
endfunction()

# ondrel_unity(<target>): compiles the target's sources in unity batches.
function(ondrel_unity target)
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${ONDREL_UNITY_BATCH})
endfunction()

# ondrel_library(<name> [PCH <kind>] [UNITY] [SOURCES <files...>] [LINK <targets...>])
# A subsystem's static library. "src" is on the include path, so headers are included
# as "engine/AudioEngine.h", "core/Translation.h" and so on. PCH names the precompiled
# header kind (default gui), and so the JUCE library it links: ondrel_juce_audio for dsp
# and devices, ondrel_juce_gui for gui; UNITY compiles the sources in unity batches (libraries of the
# audio path stay without, so that the compiler sees their files as before).
#
# A library lists all of its sources in its own CMakeLists.txt: sorted, one file a line,
# grouped by area folder (a subfolder that is part of the library) with a one-line
# comment per group.
macro(ondrel_library name)
    cmake_parse_arguments(ARG "UNITY" "PCH" "SOURCES;LINK" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH gui)
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ONDREL_PCH_JUCE_${ARG_PCH}} ${ARG_LINK})
    target_compile_options(${name} PRIVATE ${ONDREL_WARNINGS})
    ondrel_use_pch(${name} ${ARG_PCH})
    if(ARG_UNITY)
        ondrel_unity(${name})
    endif()
    set_property(GLOBAL APPEND PROPERTY ONDREL_LIBRARIES ${name})
    set_property(TARGET ${name} PROPERTY ONDREL_FOLDER "${CMAKE_CURRENT_SOURCE_DIR}")
endmacro()

# ondrel_write_layer_table(<file> <headless libraries...>): for the layer check, the
# libraries in the order they were added (lowest layer first), the headless ones, JUCE's
# modules without windows, each library's folder, the libraries it links directly, those it
# may include from (itself and everything it links, directly or not) and whether it links
# ondrel_juce_gui itself.
function(ondrel_write_layer_table file)
    get_property(libs GLOBAL PROPERTY ONDREL_LIBRARIES)
    set(text "set(ONDREL_LIBRARIES ${libs})\nset(ONDREL_HEADLESS ${ARGN})\n")
    string(APPEND text "set(ONDREL_JUCE_AUDIO_MODULES ${ONDREL_JUCE_AUDIO_MODULES})\n")
    foreach(lib IN LISTS libs)
        set(allowed ${lib})
        set(queue ${lib})
        while(queue)
            list(POP_FRONT queue current)
            get_target_property(deps ${current} LINK_LIBRARIES)
            foreach(dep IN LISTS deps)
                if(dep IN_LIST libs AND NOT dep IN_LIST allowed)
                    list(APPEND allowed ${dep})
                    list(APPEND queue ${dep})
                endif()
            endforeach()
        endwhile()
        get_target_property(folder ${lib} ONDREL_FOLDER)
        get_target_property(deps ${lib} LINK_LIBRARIES)
        set(direct "")
        set(window_juce FALSE)
        foreach(dep IN LISTS deps)
            if(dep IN_LIST libs)
                list(APPEND direct ${dep})
            elseif(dep STREQUAL "ondrel_juce_gui")
                set(window_juce TRUE)
            endif()
        endforeach()
        string(APPEND text "set(ONDREL_FOLDER_${lib} \"${folder}\")\nset(ONDREL_ALLOWED_${lib} ${allowed})\n")
        string(APPEND text "set(ONDREL_LINKS_${lib} ${direct})\nset(ONDREL_WINDOW_JUCE_${lib} ${window_juce})\n")
    endforeach()
    file(WRITE "${file}" "${text}")
endfunction()

# ondrel_program(<name> <support library> <pch kind> <TEST or empty> <sources...>): a
# test or benchmark program with the shared warnings and its precompiled header.
macro(ondrel_program name support kind test)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE ${support})
    target_compile_options(${name} PRIVATE ${ONDREL_WARNINGS})
    if("${test}" STREQUAL "TEST")
        target_compile_options(${name} PRIVATE ${ONDREL_TEST_OPTIONS})
        ondrel_use_pch(${name} ${kind} TEST)
    else()
        ondrel_use_pch(${name} ${kind})
    endif()
endmacro()

# ondrel_test(<name> [PCH <kind>] [SOURCES <files...>] [LINK <targets...>]
#             [LABELS <labels...>])
# A GoogleTest program whose cases CTest discovers, its sources listed as for libraries
# and compiled in unity batches. PCH: the precompiled header kind
# of the libraries under test (default gui). Label "display": the test sees the virtual
# display of scripts/test (all others run with no DISPLAY). Label "jack": the test
# needs the private JACK server of scripts/test (ONDREL_TEST_JACK_SERVER names it).
# Label "pulse": the test needs the private PulseAudio server of scripts/test
# (PULSE_SERVER names it) and skips without it; such tests take turns on the server,
# since each one's players are every lister's to see.
function(ondrel_test name)
    cmake_parse_arguments(ARG "" "PCH" "SOURCES;LINK;LABELS" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH gui)
    endif()
    ondrel_program(${name} ondrel_test_support ${ARG_PCH} TEST ${ARG_SOURCES})
    ondrel_unity(${name})
    # Tests in area folders include their program's shared test headers by name.
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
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
    # Tests on the one private JACK server open clients of fixed names, and tests on the
    # one private PulseAudio server play what every lister there sees: one at a time each.
    set(locks "")
    if("jack" IN_LIST ARG_LABELS)
        list(APPEND locks jack-server)
    endif()
    if("pulse" IN_LIST ARG_LABELS)
        list(APPEND locks pulse-server)
    endif()
    set(lock "")
    if(locks)
        list(GET locks 0 first_lock)
        set(lock RESOURCE_LOCK ${first_lock})
    endif()
    # The discovered tests take one label and one lock through PROPERTIES (a list would be
    # split into further properties); a test with several gets them all from a file that
    # ctest reads after the list of discovered tests.
    list(GET ARG_LABELS 0 first_label)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${first_label} ENVIRONMENT "${env}" RUN_SERIAL ${serial} ${lock})
    list(LENGTH ARG_LABELS label_count)
    list(LENGTH locks lock_count)
    if(label_count GREATER 1 OR lock_count GREATER 1)
        set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
        file(WRITE "${labels_file}"
             "if(DEFINED ${name}_TESTS)\n"
             "    set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\" RESOURCE_LOCK \"${locks}\")\n"
             "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
    endif()
endfunction()

# ondrel_bench(<name> [PCH <kind>] SOURCES <files...> [LINK <targets...>])
# Benchmarks keep -O2 and compile file by file, as the code they time does.
function(ondrel_bench name)
    cmake_parse_arguments(ARG "" "PCH" "SOURCES;LINK" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH gui)
    endif()
    ondrel_program(${name} ondrel_bench_support ${ARG_PCH} "" ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()
