#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

/** The number a decimal text holds, read as juce::String::getDoubleValue reads it (white
    space, sign, "nan" and "inf", digits, one point, an exponent; 0 without a number),
    but without its fault: it gathers the exponent in an int, which overflows past nine
    digits. For numbers in files from outside. Any thread. */
double readDecimalSafely (const juce::String& text);

/** The integer at the start of the text as the C library's atoi reads it (white space,
    one sign, digits up to the first other character; 0 without digits), but limited to
    -limit..limit instead of overflowing. Any thread. */
juce::int64 readLeadingIntegerSafely (const juce::String& text, juce::int64 limit);

} // namespace ondrel
