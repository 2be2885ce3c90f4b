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
# A library lists all of its sources in its own CMakeLists.txt: sorted, one file a line,
# grouped by area folder (a subfolder that is part of the library) with a one-line
# comment per group.
macro(ondrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ondrel_juce ${ARG_LINK})
    target_compile_options(${name} PRIVATE ${ONDREL_WARNINGS})
    target_precompile_headers(${name} REUSE_FROM ondrel_pch)
    set_property(GLOBAL APPEND PROPERTY ONDREL_LIBRARIES ${name})
    set_property(TARGET ${name} PROPERTY ONDREL_FOLDER "${CMAKE_CURRENT_SOURCE_DIR}")
endmacro()

# ondrel_write_layer_table(<file>): for the layer check, each library's folder and the
# libraries it may include from (itself and everything it links, directly or not).
function(ondrel_write_layer_table file)
    get_property(libs GLOBAL PROPERTY ONDREL_LIBRARIES)
    set(text "set(ONDREL_LIBRARIES ${libs})\n")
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
        string(APPEND text "set(ONDREL_FOLDER_${lib} \"${folder}\")\nset(ONDREL_ALLOWED_${lib} ${allowed})\n")
    endforeach()
    file(WRITE "${file}" "${text}")
endfunction()

# ondrel_program(<name> <support library> <sources...>): a test or benchmark program with
# the shared warnings and the shared precompiled header.
macro(ondrel_program name support)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE ${support})
    target_compile_options(${name} PRIVATE ${ONDREL_WARNINGS})
    target_precompile_headers(${name} REUSE_FROM ondrel_pch)
endmacro()

# ondrel_test(<name> [SOURCES <files...>] [LINK <targets...>] [LABELS <labels...>])
# A GoogleTest program whose cases CTest discovers, its sources listed as for libraries.
# Label "display": the test sees the virtual
# display of scripts/test (all others run with no DISPLAY). Label "jack": the test
# needs the private JACK server of scripts/test (ONDREL_TEST_JACK_SERVER names it).
# Label "pulse": the test needs the private PulseAudio server of scripts/test
# (PULSE_SERVER names it) and skips without it; such tests take turns on the server,
# since each one's players are every lister's to see.
function(ondrel_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
    ondrel_program(${name} ondrel_test_support ${ARG_SOURCES})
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

# ondrel_bench(<name> SOURCES <files...> [LINK <targets...>])
function(ondrel_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    ondrel_program(${name} ondrel_bench_support ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
endfunction()
