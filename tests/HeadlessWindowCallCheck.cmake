# Checks that a headless library cannot call a window even without an include: in a copy of
# src/ of its own, one source of each headless library gets a call to
# juce::AlertWindow::showMessageBoxAsync appended, and is compiled with the build's own
# command for that library's sources (from compile_commands.json, its precompiled header
# included). Each compile must fail on the call. The same source unchanged must pass the
# same command (syntax only), so that the failure is the call's and not the command's.
#
# The planted source of a library is the one NAMED gives for it (a path below src/), else
# the first of its folder's own .cpp files.
#
# cmake -DLAYERS=<build>/OndrelLayers.cmake -DCOMMANDS=<build>/compile_commands.json
#       -DWORK=<folder> [-DNAMED=<paths below src/>] -P HeadlessWindowCallCheck.cmake
cmake_minimum_required(VERSION 3.25)
include("${LAYERS}")
get_filename_component(build_dir "${COMMANDS}" DIRECTORY)
get_filename_component(src_root "${ONDREL_FOLDER_core}" DIRECTORY)

# CMake writes one member a line, "command" before "file" in every entry.
file(STRINGS "${COMMANDS}" lines REGEX "^  \"command\": \"")
set(copy "${WORK}/src")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${src_root}/" DESTINATION "${copy}")

set(planted_call [[

// Planted by the headless check: a window, with no include.
void ondrelPlantedWindowCall()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Planted", "A window from a headless library");
}
]])

set(failures 0)
foreach(lib IN LISTS ONDREL_HEADLESS)
    # The library's own compile command: any of its sources (or unity batches) has its flags.
    set(command "")
    foreach(line IN LISTS lines)
        if(line MATCHES "/CMakeFiles/${lib}\\.dir/")
            string(REGEX REPLACE "^  \"command\": \"(.*)\",?$" "\\1" command "${line}")
            string(REPLACE "\\\"" "\"" command "${command}")
            string(REPLACE "\\\\" "\\" command "${command}")
            break()
        endif()
    endforeach()
    if(command STREQUAL "")
        message("${lib}: no compile command in ${COMMANDS}")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()

    set(source "")
    foreach(named IN LISTS NAMED)
        cmake_path(IS_PREFIX ONDREL_FOLDER_${lib} "${src_root}/${named}" NORMALIZE inside)
        if(inside)
            set(source "${named}")
        endif()
    endforeach()
    if(source STREQUAL "")
        file(GLOB own RELATIVE "${src_root}" "${ONDREL_FOLDER_${lib}}/*.cpp")
        list(SORT own)
        list(GET own 0 source)
    endif()

    # The command on the copy: its source, its include folder below the copy, its own output.
    separate_arguments(args UNIX_COMMAND "${command}")
    set(run "")
    set(skip_next FALSE)
    foreach(arg IN LISTS args)
        if(skip_next)
            set(skip_next FALSE)
        elseif(arg STREQUAL "-o" OR arg STREQUAL "-c")
            set(skip_next TRUE)
        elseif(arg STREQUAL "-I${src_root}")
            list(APPEND run "-I${copy}")
        else()
            list(APPEND run "${arg}")
        endif()
    endforeach()
    string(MAKE_C_IDENTIFIER "${lib}" name)

    execute_process(COMMAND ${run} -fsyntax-only "${copy}/${source}"
                    WORKING_DIRECTORY "${build_dir}" RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message("${lib}: ${source} does not compile unchanged in the copy:\n${errors}")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()

    file(APPEND "${copy}/${source}" "${planted_call}")
    execute_process(COMMAND ${run} -o "${WORK}/${name}.o" -c "${copy}/${source}"
                    WORKING_DIRECTORY "${build_dir}" RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    if(result EQUAL 0)
        message("${lib}: ${source} compiles with a call to juce::AlertWindow::showMessageBoxAsync in it")
        math(EXPR failures "${failures} + 1")
    elseif(NOT errors MATCHES "AlertWindow[^ ]* (has not been declared|is not a member of)")
        message("${lib}: ${source} with the planted call fails, but not on AlertWindow:\n${errors}")
        math(EXPR failures "${failures} + 1")
    else()
        string(REGEX MATCH "[^\n]*AlertWindow[^ ]* (has not been declared|is not a member of)[^\n]*" said "${errors}")
        message("${lib}: ${source} with the planted call fails: ${said}")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} headless librar(ies) not refusing a window call")
endif()
message("No headless library compiles a call to a window.")
