# Checks the layer rules of the libraries under src/, from the table the configure step
# writes (ondrel_write_layer_table):
#   - a library links only libraries listed before it in ONDREL_SOURCE_DIRS (lowest layer
#     first), so every arrow points down;
#   - a headless library (ONDREL_HEADLESS_LIBRARIES) reaches, through its links, only
#     headless libraries and JUCE's audio library (ondrel_juce_audio), never ondrel_juce_gui,
#     and none of its sources includes a header of a library with windows or of a JUCE
#     module other than the audio ones (ONDREL_JUCE_AUDIO_MODULES): juce_graphics, the GUI
#     modules, juce_audio_processors (which includes juce_gui_extra), juce_audio_utils ...;
#   - a library's sources include only headers of itself and of the libraries it links
#     (directly or through others), and a library links directly only libraries whose
#     headers it includes.
# Includes are read in both forms ("..." and <...>) in every .h, .cpp and .inc file (tables
# that sources include), resolved as the compiler does: next to the including file first,
# then below src/. A folder that is a library of its own
# (src/pads/views in src/pads) belongs to that library, not to its parent.
#
# cmake -DLAYERS=<build>/OndrelLayers.cmake -P LayerCheck.cmake
cmake_minimum_required(VERSION 3.25)
include("${LAYERS}")

if(NOT ONDREL_JUCE_AUDIO_MODULES)
    message(FATAL_ERROR "${LAYERS} names no JUCE audio modules (ONDREL_JUCE_AUDIO_MODULES)")
endif()

# The library that owns a path below src/: the one with the longest matching folder.
function(owner_of path out)
    set(best "")
    set(best_length 0)
    foreach(lib IN LISTS ONDREL_LIBRARIES)
        set(folder "${ONDREL_FOLDER_${lib}}")
        string(LENGTH "${folder}" length)
        string(FIND "${path}/" "${folder}/" at)
        if(at EQUAL 0 AND length GREATER best_length)
            set(best ${lib})
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The chain of direct links from `from` to `to` ("engine -> pads -> ui"), breadth first.
function(link_path from to out)
    set(queue ${from})
    set(seen ${from})
    set(path_${from} "${from}")
    while(queue)
        list(POP_FRONT queue current)
        foreach(dep IN LISTS ONDREL_LINKS_${current})
            if(NOT dep IN_LIST seen)
                list(APPEND seen ${dep})
                list(APPEND queue ${dep})
                set(path_${dep} "${path_${current}} -> ${dep}")
            endif()
        endforeach()
    endwhile()
    set(${out} "${path_${to}}" PARENT_SCOPE)
endfunction()

set(src_root "")
foreach(lib IN LISTS ONDREL_LIBRARIES)
    if(lib STREQUAL "core")
        get_filename_component(src_root "${ONDREL_FOLDER_core}" DIRECTORY)
    endif()
endforeach()

set(faults 0)

foreach(lib IN LISTS ONDREL_HEADLESS)
    if(NOT lib IN_LIST ONDREL_LIBRARIES)
        message("ONDREL_HEADLESS_LIBRARIES names ${lib}, which is no library")
        math(EXPR faults "${faults} + 1")
    endif()
endforeach()

foreach(lib IN LISTS ONDREL_LIBRARIES)
    list(FIND ONDREL_LIBRARIES ${lib} lib_place)
    set(headless FALSE)
    if(lib IN_LIST ONDREL_HEADLESS)
        set(headless TRUE)
    endif()

    # Every arrow points down the order.
    foreach(dep IN LISTS ONDREL_LINKS_${lib})
        list(FIND ONDREL_LIBRARIES ${dep} dep_place)
        if(dep_place GREATER lib_place)
            message("${lib} links ${dep}, which ONDREL_SOURCE_DIRS lists after it: a library links only those below it")
            math(EXPR faults "${faults} + 1")
        endif()
    endforeach()

    # A headless library reaches no library with windows, nor JUCE's window modules.
    if(headless)
        foreach(dep IN LISTS ONDREL_ALLOWED_${lib})
            if(NOT dep IN_LIST ONDREL_HEADLESS)
                link_path(${lib} ${dep} chain)
                message("${lib} is headless but reaches ${dep}, a library with windows: ${chain}")
                math(EXPR faults "${faults} + 1")
            endif()
        endforeach()
        foreach(dep IN LISTS ONDREL_ALLOWED_${lib})
            if(ONDREL_WINDOW_JUCE_${dep})
                link_path(${lib} ${dep} chain)
                message("${lib} is headless but reaches ondrel_juce_gui, JUCE's window modules: ${chain} -> ondrel_juce_gui (a headless library links ondrel_juce_audio: the dsp or devices precompiled header)")
                math(EXPR faults "${faults} + 1")
                break()
            endif()
        endforeach()
    endif()

    set(included "")
    file(GLOB_RECURSE files "${ONDREL_FOLDER_${lib}}/*.h" "${ONDREL_FOLDER_${lib}}/*.cpp" "${ONDREL_FOLDER_${lib}}/*.inc")
    foreach(file IN LISTS files)
        owner_of("${file}" file_owner)
        if(NOT file_owner STREQUAL lib)
            continue()
        endif()
        get_filename_component(file_dir "${file}" DIRECTORY)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")

            if(headless AND header MATCHES "^(juce_[a-z0-9_]+)/")
                if(NOT CMAKE_MATCH_1 IN_LIST ONDREL_JUCE_AUDIO_MODULES)
                    message("${file}: includes <${header}>, a module of windows, in headless ${lib}")
                    math(EXPR faults "${faults} + 1")
                endif()
            endif()

            # Next to the including file (quoted includes only), else below src/.
            set(path "")
            if(line MATCHES "\"" AND EXISTS "${file_dir}/${header}")
                get_filename_component(path "${file_dir}/${header}" ABSOLUTE)
            elseif(EXISTS "${src_root}/${header}")
                set(path "${src_root}/${header}")
            endif()
            if(path STREQUAL "")
                continue()
            endif()
            owner_of("${path}" header_owner)
            if(NOT header_owner)
                continue()
            endif()
            list(APPEND included ${header_owner})
            if(headless AND NOT header_owner IN_LIST ONDREL_HEADLESS)
                message("${file}: includes ${header} of ${header_owner}, a library with windows, in headless ${lib}")
                math(EXPR faults "${faults} + 1")
            elseif(NOT header_owner IN_LIST ONDREL_ALLOWED_${lib})
                message("${file}: includes ${header} of ${header_owner}, which ${lib} does not link")
                math(EXPR faults "${faults} + 1")
            endif()
        endforeach()
    endforeach()
    foreach(dep IN LISTS ONDREL_LINKS_${lib})
        if(NOT dep IN_LIST included)
            message("${lib} links ${dep} but includes none of its headers: drop it from LINK")
            math(EXPR faults "${faults} + 1")
        endif()
    endforeach()
endforeach()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} fault(s) of the layer rules")
endif()
message("Every library links only libraries below it, the headless ones reach no window, and every library includes only itself and what it links, and links only what it includes.")
