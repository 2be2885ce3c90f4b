# Runs LayerCheck.cmake on small trees of its own, one fault planted in each, and checks
# that the check fails on each one with the fault named, and passes on the tree without one.
# With LAYERS (the build's table), also on a copy of the real src/ with one fault planted.
#
# cmake -DCHECK=<LayerCheck.cmake> -DWORK=<scratch folder> [-DLAYERS=<build>/OndrelLayers.cmake] -P LayerCheckFaults.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# plant(<name> <expected message or PASS> <table lines> FILES <path> <text> ...): a tree
# under WORK/<name>/src with the files, a layer table, and the check run on it.
function(plant name expected table)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    set(root "${WORK}/${name}/src")
    file(REMOVE_RECURSE "${WORK}/${name}")
    list(LENGTH ARG_FILES count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET ARG_FILES ${i} path)
        list(GET ARG_FILES ${j} text)
        file(WRITE "${root}/${path}" "${text}\n")
    endforeach()
    string(REPLACE "@ROOT@" "${root}" table "${table}")
    file(WRITE "${WORK}/${name}/Layers.cmake" "${table}")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DLAYERS=${WORK}/${name}/Layers.cmake" -P "${CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(failed FALSE)
    if(expected STREQUAL "PASS")
        if(NOT result EQUAL 0)
            set(failed TRUE)
        endif()
    else()
        string(FIND "${out}${err}" "${expected}" at)
        if(result EQUAL 0 OR at LESS 0)
            set(failed TRUE)
        endif()
    endif()
    if(failed)
        message("${name}: expected ${expected}, got (${result}):\n${out}${err}")
        math(EXPR f "${failures} + 1")
        set(failures ${f} PARENT_SCOPE)
    endif()
endfunction()

# Three libraries, lowest first: core (headless), dsp (headless, links core), ui (windows,
# links core). Each fault changes one thing of this tree.
set(folders "set(ONDREL_FOLDER_core \"@ROOT@/core\")\nset(ONDREL_FOLDER_dsp \"@ROOT@/dsp\")\nset(ONDREL_FOLDER_ui \"@ROOT@/ui\")\n")
set(sound "set(ONDREL_LIBRARIES core dsp ui)\nset(ONDREL_HEADLESS core dsp)\n${folders}"
          "set(ONDREL_JUCE_AUDIO_MODULES juce_core juce_events juce_audio_basics juce_dsp)\n"
          "set(ONDREL_ALLOWED_core core)\nset(ONDREL_LINKS_core)\nset(ONDREL_WINDOW_JUCE_core FALSE)\n"
          "set(ONDREL_ALLOWED_dsp dsp core)\nset(ONDREL_LINKS_dsp core)\nset(ONDREL_WINDOW_JUCE_dsp FALSE)\n"
          "set(ONDREL_ALLOWED_ui ui core)\nset(ONDREL_LINKS_ui core)\nset(ONDREL_WINDOW_JUCE_ui TRUE)\n")
string(CONCAT sound ${sound})
set(files core/Core.h "#pragma once\n#include <juce_core/juce_core.h>"
          dsp/Filter.h "#pragma once\n#include \"core/Core.h\"\n#include <juce_dsp/juce_dsp.h>"
          ui/Fonts.h "#pragma once\n#include \"core/Core.h\"\n#include <juce_gui_basics/juce_gui_basics.h>")

plant(sound PASS "${sound}" FILES ${files})

plant(headless_includes_a_window_header
      "includes ui/Fonts.h of ui, a library with windows, in headless dsp" "${sound}"
      FILES ${files} dsp/Gate.cpp "#include \"dsp/Filter.h\"\n#include \"ui/Fonts.h\"")

plant(headless_includes_a_window_header_in_angle_brackets
      "includes ui/Fonts.h of ui, a library with windows, in headless dsp" "${sound}"
      FILES ${files} dsp/Gate.cpp "#include \"dsp/Filter.h\"\n#include <ui/Fonts.h>")

plant(headless_includes_a_window_header_by_a_relative_path
      "includes ../ui/Fonts.h of ui, a library with windows, in headless dsp" "${sound}"
      FILES ${files} dsp/Gate.cpp "#include \"Filter.h\"\n#include \"../ui/Fonts.h\"")

# A module of windows, plug-in hosting (which includes juce_gui_extra) and graphics.
foreach(module juce_gui_basics juce_audio_processors juce_graphics)
    plant(headless_includes_${module}
          "includes <${module}/${module}.h>, a module of windows, in headless dsp" "${sound}"
          FILES ${files} dsp/Gate.cpp "#include \"dsp/Filter.h\"\n#include <${module}/${module}.h>")
endforeach()

plant(headless_table_includes_a_window_header
      "Rows.inc: includes ui/Fonts.h of ui, a library with windows, in headless dsp" "${sound}"
      FILES ${files} dsp/Gate.cpp "#include \"dsp/Filter.h\"\n#include \"dsp/Rows.inc\""
            dsp/Rows.inc "#include \"ui/Fonts.h\"")

string(REPLACE "set(ONDREL_WINDOW_JUCE_dsp FALSE)" "set(ONDREL_WINDOW_JUCE_dsp TRUE)" juce_gui "${sound}")
plant(headless_links_the_window_modules
      "dsp is headless but reaches ondrel_juce_gui, JUCE's window modules: dsp -> ondrel_juce_gui" "${juce_gui}"
      FILES ${files})

string(REPLACE "set(ONDREL_ALLOWED_dsp dsp core)\nset(ONDREL_LINKS_dsp core)"
               "set(ONDREL_ALLOWED_dsp dsp core ui)\nset(ONDREL_LINKS_dsp core ui)" reaching "${sound}")
plant(headless_links_a_window_library
      "dsp is headless but reaches ui, a library with windows: dsp -> ui" "${reaching}"
      FILES ${files} dsp/Gate.cpp "#include \"dsp/Filter.h\"\n#include \"ui/Fonts.h\"")
plant(a_link_points_up
      "dsp links ui, which ONDREL_SOURCE_DIRS lists after it" "${reaching}"
      FILES ${files} dsp/Gate.cpp "#include \"dsp/Filter.h\"\n#include \"ui/Fonts.h\"")

string(REPLACE "set(ONDREL_ALLOWED_core core)\nset(ONDREL_LINKS_core)"
               "set(ONDREL_ALLOWED_core core dsp)\nset(ONDREL_LINKS_core dsp)" upward "${sound}")
plant(a_headless_link_points_up
      "core links dsp, which ONDREL_SOURCE_DIRS lists after it" "${upward}"
      FILES ${files} core/Core.cpp "#include \"dsp/Filter.h\"")

plant(an_include_of_an_unlinked_library
      "includes dsp/Filter.h of dsp, which ui does not link" "${sound}"
      FILES ${files} ui/Knob.cpp "#include \"ui/Fonts.h\"\n#include \"dsp/Filter.h\"")

plant(a_link_without_an_include
      "dsp links core but includes none of its headers" "${sound}"
      FILES core/Core.h "#pragma once" dsp/Filter.h "#pragma once" ui/Fonts.h "#pragma once\n#include \"core/Core.h\"")

string(REPLACE "set(ONDREL_HEADLESS core dsp)" "set(ONDREL_HEADLESS core dsp dps)" misnamed "${sound}")
plant(a_misnamed_headless_library "ONDREL_HEADLESS_LIBRARIES names dps, which is no library" "${misnamed}"
      FILES ${files})

# The real tree, copied, with the framework's plug-in hosting included in one engine
# source: the check names that include and nothing else.
if(LAYERS)
    include("${LAYERS}")
    get_filename_component(src_root "${ONDREL_FOLDER_core}" DIRECTORY)
    set(copy "${WORK}/engine_includes_the_plugin_hosting_module/src")
    file(REMOVE_RECURSE "${WORK}/engine_includes_the_plugin_hosting_module")
    file(COPY "${src_root}/" DESTINATION "${copy}")
    file(APPEND "${copy}/engine/AudioEngine.cpp" "#include <juce_audio_processors/juce_audio_processors.h>\n")
    file(READ "${LAYERS}" table)
    string(REPLACE "\"${src_root}/" "\"${copy}/" table "${table}")
    file(WRITE "${WORK}/engine_includes_the_plugin_hosting_module/Layers.cmake" "${table}")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DLAYERS=${WORK}/engine_includes_the_plugin_hosting_module/Layers.cmake" -P "${CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(expected "engine/AudioEngine.cpp: includes <juce_audio_processors/juce_audio_processors.h>, a module of windows, in headless engine")
    string(FIND "${out}${err}" "${expected}" at)
    string(FIND "${out}${err}" " 1 fault(s) of the layer rules" one)
    if(result EQUAL 0 OR at LESS 0 OR one LESS 0)
        message("engine_includes_the_plugin_hosting_module: expected ${expected} alone, got (${result}):\n${out}${err}")
        math(EXPR failures "${failures} + 1")
    endif()
    file(REMOVE_RECURSE "${WORK}/engine_includes_the_plugin_hosting_module")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} planted fault(s) not reported as expected")
endif()
message("The layer check fails on every planted fault and passes on the sound tree.")
