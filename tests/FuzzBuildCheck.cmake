# Checks that the fuzz build configures: the project configured with clang, the fuzz
# targets on and the tests and benchmarks off, in a folder of its own (configure only:
# seconds), so that a moved or renamed source file fails here and not in the next fuzz
# run; and that fuzz/run runs exactly the targets fuzz/CMakeLists.txt makes, each with
# its seeds and its dictionary.
#
# cmake -DCLANG=<clang> -DCLANGXX=<clang++> -DSOURCE=<project> -DWORK=<folder> [-DGENERATOR=<name>] -P FuzzBuildCheck.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CLANG OR NOT EXISTS "${CLANG}" OR NOT CLANGXX OR NOT EXISTS "${CLANGXX}")
    message(FATAL_ERROR "clang is missing (scripts/deps installs it)")
endif()

# The targets fuzz/CMakeLists.txt makes and the ones fuzz/run runs, in order.
file(READ "${SOURCE}/fuzz/CMakeLists.txt" lists)
string(REGEX MATCHALL "\nondrel_fuzzer\\(([a-z_]+)" made "${lists}")
list(TRANSFORM made REPLACE "\nondrel_fuzzer\\(" "")
file(READ "${SOURCE}/fuzz/run" run)
if(NOT run MATCHES "\nall=\\(([a-z_ \n]+)\\)")
    message(FATAL_ERROR "fuzz/run names no list of all its targets")
endif()
string(STRIP "${CMAKE_MATCH_1}" ran)
string(REGEX REPLACE "[ \n]+" ";" ran "${ran}")
if(NOT made STREQUAL ran)
    message(FATAL_ERROR "fuzz/run runs ${ran}\nbut fuzz/CMakeLists.txt makes ${made}")
endif()
foreach(target IN LISTS made)
    if(NOT IS_DIRECTORY "${SOURCE}/fuzz/seeds/${target}")
        message(FATAL_ERROR "${target} has no seeds in fuzz/seeds/${target}")
    endif()
    if(NOT run MATCHES "\n +${target}\\) +echo ([a-z_ ]+) ;;")
        message(FATAL_ERROR "fuzz/run gives ${target} no dictionary")
    endif()
    string(REPLACE " " ";" dictionaries "${CMAKE_MATCH_1}")
    foreach(dictionary IN LISTS dictionaries)
        if(NOT EXISTS "${SOURCE}/fuzz/dictionaries/${dictionary}.dict")
            message(FATAL_ERROR "${target}'s dictionary fuzz/dictionaries/${dictionary}.dict is missing")
        endif()
    endforeach()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(generator "")
if(GENERATOR)
    set(generator -G "${GENERATOR}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" ${generator} -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_C_COMPILER=${CLANG}" "-DCMAKE_CXX_COMPILER=${CLANGXX}"
            -DONDREL_FUZZ=ON -DONDREL_BUILD_TESTS=OFF -DONDREL_BUILD_BENCH=OFF
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
file(REMOVE_RECURSE "${WORK}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzz build does not configure:\n${output}")
endif()
message(STATUS "the fuzz build configures with its targets ${made}")
