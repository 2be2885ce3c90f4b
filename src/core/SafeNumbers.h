#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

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

/** The int a stored value holds: an int, a 64-bit int or a finite double (its fraction
    dropped) inside the int range. Anything else (a number beyond the range, NaN,
    infinity, a text, a flag, void, a list or an object) gives the fallback. The one way
    to read an integer from a file or a setting: the dynamic value's own conversion wraps
    64-bit ints and leaves doubles beyond the range undefined. Any thread. */
int storedInteger (const juce::var& value, int fallback) noexcept;

/** The number a stored value holds as the dynamic value converts it (void 0, a flag 0 or
    1, a text its leading decimal), but a text read by readDecimalSafely, without the
    framework's exponent overflow. The one way to read a real from a file or a setting
    that may hold any kind of value. Any thread. */
double storedNumber (const juce::var& value);

/** The text a stored value holds when it is a text; anything else (a number, NaN
    included, a flag, void, a list or an object) gives the fallback. The one way to read
    a text from a file or a setting: the dynamic value's own conversion of a NaN casts it
    to an int, which is undefined. Any thread. */
juce::String storedText (const juce::var& value, const juce::String& fallback = {});

/** As storedText, but a finite number is read as its text too, for the stored values
    whose readers take a number for a name: an integer (an int, a 64-bit int, or a double
    without a fraction) in digits without a point ("42"), another double as the framework
    writes it ("2.5"). NaN, infinity and every other kind give the fallback. Any thread. */
juce::String storedTextOrNumber (const juce::var& value, const juce::String& fallback = {});

/** The value, or the fallback when the value is not finite (a value read from a parameter,
    a meter or another thread, before it is drawn or shown). Any thread. */
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

} // namespace ondrel
