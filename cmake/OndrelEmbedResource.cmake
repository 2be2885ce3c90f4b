# Turns one file into a C++ source that holds its bytes as a constant array.
#
# Run in script mode at build time:
#   cmake -DINPUT=<file> -DSYMBOL=<C identifier> -DOUTPUT=<file.cpp> -P OndrelEmbedResource.cmake
# The source defines ondrel::embedded::<SYMBOL>_data (unsigned char[]) and
# ondrel::embedded::<SYMBOL>_size (std::size_t). An empty input gives a one-byte array
# and size 0.

if(NOT DEFINED INPUT OR NOT DEFINED SYMBOL OR NOT DEFINED OUTPUT)
    message(FATAL_ERROR "OndrelEmbedResource: INPUT, SYMBOL and OUTPUT are required")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")

if(size EQUAL 0)
    set(body "    0x00\n")
else()
    # 0x.. for each byte, 32 bytes to a line (CMake's regular expressions have no {n}).
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line_pattern)
    string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
    set(body "    ${bytes}\n")
endif()

get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from \"${input_name}\"; do not edit.\n"
"#include <cstddef>\n\n"
"namespace ondrel::embedded\n{\n"
"extern const unsigned char ${SYMBOL}_data[];\n"
"extern const std::size_t ${SYMBOL}_size;\n\n"
"alignas (8) const unsigned char ${SYMBOL}_data[] = {\n${body}};\n"
"const std::size_t ${SYMBOL}_size = ${size};\n"
"} // namespace ondrel::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
