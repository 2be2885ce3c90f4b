# Included by the top CMakeLists.txt when ONDREL_FUZZ is on, before any target exists:
# everything, JUCE included, is compiled with libFuzzer's coverage and with the address
# and undefined-behaviour sanitizers, so a finding anywhere under a reader stops the run.
# Not part of CI's build; fuzz/run configures and runs it.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ONDREL_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ (fuzz/run does)")
endif()

set(ONDREL_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${ONDREL_SANITIZERS} -fsanitize=fuzzer-no-link -g)
add_link_options(${ONDREL_SANITIZERS})
