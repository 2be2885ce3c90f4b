# The header check: every header under src/ compiles on its own. Each header gets a
# translation unit that holds nothing but the header, included twice (so its include guard
# counts too), compiled with the libraries' warnings and no unity batch. A header that
# leans on what its includers happened to include before it fails the build.
#
# What a header may lean on is exactly what its own includes bring: the project headers it
# includes and, through them and itself, a set of JUCE modules. Parsing those modules is
# nearly all of a unit's cost, so the sets of modules that many headers reach are
# precompiled, each in its smallest form (no module that another one of the set includes),
# and a header's unit takes the largest of them that holds only modules the header reaches
# itself; the rest it parses. So a precompiled header gives a unit nothing its own includes
# would not give it, and the project headers are never in one. Headers that include a JUCE
# module under a preprocessor condition compile without one. ONDREL_HEADER_CHECK_PCH=OFF
# compiles every unit without a precompiled header (the same faults, at several times the
# cost).
#
# A unit compiles over the JUCE library its header's library links (ondrel_juce_audio for a
# headless library, ondrel_juce_gui for the others), whose definitions decide what a module
# header brings: juce_audio_devices includes juce_graphics only where the window modules
# are there. A header that reaches only JUCE's audio modules, juce_audio_devices aside,
# compiles the same over either and takes the audio one.

option(ONDREL_HEADER_CHECK_PCH "The header check precompiles each set of JUCE modules that its headers include" ON)

# A module set is precompiled when at least this many headers reach exactly it: precompiling
# one costs about as much as five headers compiled without it.
set(ONDREL_HEADER_CHECK_PCH_MIN 8)

# ondrel_juce_modules_of(<file> <out>): the JUCE modules <file> reaches through its includes
# and those of the project headers it includes, or "conditional" among them when one is
# included under a preprocessor condition. Remembered per file.
function(ondrel_juce_modules_of file out)
    string(MAKE_C_IDENTIFIER "${file}" key)
    get_property(known GLOBAL PROPERTY ONDREL_MODULES_${key} SET)
    if(known)
        get_property(modules GLOBAL PROPERTY ONDREL_MODULES_${key})
        set(${out} "${modules}" PARENT_SCOPE)
        return()
    endif()
    # An include cycle ends here with nothing more.
    set_property(GLOBAL PROPERTY ONDREL_MODULES_${key} "")

    get_filename_component(dir "${file}" DIRECTORY)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*(if|endif|include)")
    set(depth 0)
    set(modules "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*if")
            math(EXPR depth "${depth} + 1")
        elseif(line MATCHES "^[ \t]*#[ \t]*endif")
            math(EXPR depth "${depth} - 1")
        elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(juce_[a-z_]+)/")
            if(depth GREATER 0)
                list(APPEND modules conditional)
            else()
                list(APPEND modules ${CMAKE_MATCH_1})
            endif()
        elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(header "${CMAKE_MATCH_1}")
            set(path "")
            if(EXISTS "${dir}/${header}")
                get_filename_component(path "${dir}/${header}" ABSOLUTE)
            elseif(EXISTS "${PROJECT_SOURCE_DIR}/src/${header}")
                set(path "${PROJECT_SOURCE_DIR}/src/${header}")
            endif()
            if(path)
                ondrel_juce_modules_of("${path}" included)
                if(depth GREATER 0 AND included)
                    list(APPEND modules conditional)
                else()
                    list(APPEND modules ${included})
                endif()
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES modules)
    list(SORT modules)
    set_property(GLOBAL PROPERTY ONDREL_MODULES_${key} "${modules}")
    set(${out} "${modules}" PARENT_SCOPE)
endfunction()

# ondrel_juce_module_closure(<module> <out>): the modules that <module>'s header includes,
# directly or not, by the dependencies its declaration names.
function(ondrel_juce_module_closure module out)
    set(result "")
    set(queue ${module})
    while(queue)
        list(POP_FRONT queue current)
        file(STRINGS "${JUCE_MODULES_DIR}/${current}/${current}.h" declared REGEX "^[ \t]*dependencies:")
        string(REGEX MATCHALL "juce_[a-z_]+" dependencies "${declared}")
        foreach(dependency IN LISTS dependencies)
            if(NOT dependency IN_LIST result)
                list(APPEND result ${dependency})
                list(APPEND queue ${dependency})
            endif()
        endforeach()
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# ondrel_header_side(<header> <modules> <out>): "audio" or "gui", the JUCE library that
# <header> (below src/), reaching <modules>, compiles over.
function(ondrel_header_side header modules out)
    set(path "${PROJECT_SOURCE_DIR}/src/${header}")
    get_property(libs GLOBAL PROPERTY ONDREL_LIBRARIES)
    set(owner "")
    set(owner_length 0)
    foreach(lib IN LISTS libs)
        get_target_property(folder ${lib} ONDREL_FOLDER)
        string(LENGTH "${folder}" length)
        string(FIND "${path}" "${folder}/" at)
        if(at EQUAL 0 AND length GREATER owner_length)
            set(owner ${lib})
            set(owner_length ${length})
        endif()
    endforeach()
    set(side gui)
    if(owner IN_LIST ONDREL_HEADLESS_LIBRARIES)
        set(side audio)
    elseif(NOT "conditional" IN_LIST modules AND NOT juce_audio_devices IN_LIST modules)
        set(side audio)
        foreach(module IN LISTS modules)
            if(NOT module IN_LIST ONDREL_JUCE_AUDIO_MODULES)
                set(side gui)
            endif()
        endforeach()
    endif()
    set(${out} ${side} PARENT_SCOPE)
endfunction()

# ondrel_header_check(<target>): the header check's libraries, and <target>, which builds
# them all. Part of the build of everything.
function(ondrel_header_check target)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/src/*.h")
    set(unit_dir "${PROJECT_BINARY_DIR}/header_check")

    # The groups follow the includes: a changed header runs the configure step again, so no
    # header keeps a precompiled module that it no longer includes.
    if(ONDREL_HEADER_CHECK_PCH)
        foreach(header IN LISTS headers)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${header}")
        endforeach()
    endif()

    # Each header's unit, and the JUCE modules it reaches: in the set's smallest form (no
    # module that another one of the set includes) and with everything they include.
    set(sets "")
    foreach(header IN LISTS headers)
        set(unit "${unit_dir}/${header}.cpp")
        file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"${header}\"\n#include \"${header}\"\n")

        ondrel_juce_modules_of("${PROJECT_SOURCE_DIR}/src/${header}" modules)
        string(MAKE_C_IDENTIFIER "${header}" key)
        ondrel_header_side("${header}" "${modules}" side_${key})
        set(smallest_${key} "")
        set(reached_${key} "")
        if(ONDREL_HEADER_CHECK_PCH AND modules AND NOT "conditional" IN_LIST modules)
            set(implied "")
            foreach(module IN LISTS modules)
                ondrel_juce_module_closure(${module} closure)
                list(APPEND implied ${closure})
            endforeach()
            foreach(module IN LISTS modules)
                if(NOT module IN_LIST implied)
                    list(APPEND smallest_${key} ${module})
                endif()
            endforeach()
            set(reached_${key} ${modules} ${implied})
            list(REMOVE_DUPLICATES reached_${key})
            string(REPLACE ";" "+" modset "${side_${key}}+${smallest_${key}}")
            if(NOT modset IN_LIST sets)
                list(APPEND sets ${modset})
                set(count_${modset} 0)
                set(modules_${modset} ${smallest_${key}})
                set(reached_${modset} ${reached_${key}})
            endif()
            math(EXPR count_${modset} "${count_${modset}} + 1")
        endif()
    endforeach()

    # The sets of at least ONDREL_HEADER_CHECK_PCH_MIN headers get a precompiled header. Each
    # header takes the largest of them over its JUCE library that holds only modules it
    # reaches itself (the rest of its modules it parses), or none.
    set(candidates "")
    foreach(modset IN LISTS sets)
        if(count_${modset} GREATER_EQUAL ONDREL_HEADER_CHECK_PCH_MIN)
            list(APPEND candidates ${modset})
        endif()
    endforeach()
    set(groups "")
    foreach(header IN LISTS headers)
        string(MAKE_C_IDENTIFIER "${header}" key)
        set(group ${side_${key}}+plain)
        set(best 0)
        foreach(candidate IN LISTS candidates)
            set(fits TRUE)
            if(NOT candidate MATCHES "^${side_${key}}[+]")
                set(fits FALSE)
            endif()
            foreach(module IN LISTS reached_${candidate})
                if(NOT module IN_LIST reached_${key})
                    set(fits FALSE)
                endif()
            endforeach()
            list(LENGTH reached_${candidate} size)
            if(fits AND size GREATER best)
                set(group ${candidate})
                set(best ${size})
            endif()
        endforeach()
        if(NOT group IN_LIST groups)
            list(APPEND groups ${group})
            set(units_${group} "")
        endif()
        list(APPEND units_${group} "${unit_dir}/${header}.cpp")
    endforeach()

    add_custom_target(${target} ALL)
    foreach(group IN LISTS groups)
        string(MAKE_C_IDENTIFIER "${group}" name)
        set(library ${target}_${name})
        add_library(${library} OBJECT ${units_${group}})
        target_include_directories(${library} PRIVATE "${PROJECT_SOURCE_DIR}/src")
        string(REGEX REPLACE "[+].*" "" side "${group}")
        target_link_libraries(${library} PRIVATE ondrel_juce_${side})
        target_compile_options(${library} PRIVATE ${ONDREL_WARNINGS} ${ONDREL_TEST_OPTIONS})
        if(NOT group MATCHES "[+]plain$")
            set(pch "")
            foreach(module IN LISTS modules_${group})
                list(APPEND pch "<${module}/${module}.h>")
            endforeach()
            target_precompile_headers(${library} PRIVATE ${pch})
        endif()
        add_dependencies(${target} ${library})
    endforeach()
endfunction()
