#include "core/SafeNumbers.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace ondrel
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// An exponent of more significant digits than this is infinity or zero to the framework.
constexpr std::size_t longestExponent = 5;
} // namespace

double readDecimalSafely (const juce::String& text)
{
    // Find the exponent where the framework would read it: after white space, one sign
    // and the run of digits with at most one point.
    const char* const start = text.getCharPointer().findEndOfWhitespace().getAddress();
    const char* p = start;

    if (*p == '-' || *p == '+')
        ++p;

    for (bool point = false; isDigit (*p) || (*p == '.' && ! point); ++p)
        point = point || *p == '.';

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const char* const digits = p;

    while (isDigit (*p))
        ++p;

    if ((std::size_t) (p - digits) <= longestExponent)
        return text.getDoubleValue();

    // The same text with the exponent cut to the largest that means the same.
    std::string clamped (start, digits);
    clamped.append (longestExponent, '9');
    clamped.append (p);
    return juce::String::fromUTF8 (clamped.data(), (int) clamped.size()).getDoubleValue();
}

juce::int64 readLeadingIntegerSafely (const juce::String& text, juce::int64 limit)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + (juce::int64) (*p - '0'), limit);

    return negative ? -value : value;
}

int storedInteger (const juce::var& value, int fallback) noexcept
{
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();

    if (value.isInt())
        return (int) value;

    if (value.isInt64())
    {
        const auto n = (juce::int64) value;
        return n >= lo && n <= hi ? (int) n : fallback;
    }

    if (value.isDouble())
    {
        // The fraction goes first, so a double just past an end of the range still reads.
        const auto d = std::trunc ((double) value);
        return d >= (double) lo && d <= (double) hi ? (int) d : fallback;
    }

    return fallback;
}

double storedNumber (const juce::var& value)
{
    return value.isString() ? readDecimalSafely (value.toString()) : static_cast<double> (value);
}

juce::String storedText (const juce::var& value, const juce::String& fallback)
{
    return value.isString() ? value.toString() : fallback;
}

juce::String storedTextOrNumber (const juce::var& value, const juce::String& fallback)
{
    if (value.isString() || value.isInt() || value.isInt64())
        return value.toString();

    if (! value.isDouble())
        return fallback;

    const auto d = (double) value;

    if (! std::isfinite (d))
        return fallback;

    if (d != std::trunc (d))
        return value.toString();

    if (d == 0.0)
        return "0";   // negative zero included

    // Every digit of a whole double, however large (at most 309 of them).
    char digits[320];
    std::snprintf (digits, sizeof (digits), "%.0f", d);
    return digits;
}

} // namespace ondrel
