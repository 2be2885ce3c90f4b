// The JSON door: no input may hang, crash or read out of bounds; what it accepts writes
// out and reads back the same; and where the framework's own parser can safely be
// given the same text, the door reads nothing it would read differently.

#include "FuzzSupport.h"

#include "core/SafeJson.h"
#include "core/SafeUtf8.h"

#include <string_view>

using namespace ondrel;

namespace
{
// Texts the framework's parser reads without recursing too deeply, overflowing an
// integer or mis-reading on purpose: a shallow text of well-formed UTF-8 without long
// digit runs or exponents, escaped surrogates (the door joins pairs), a minus before a non-digit
// (the framework reads "-a" as -49) or a zero with an exponent (it reads "0e400" as
// infinity).
bool frameworkCanRead (const std::uint8_t* data, std::size_t size)
{
    if (! isWellFormedUtf8 (data, size))
        return false;

    const std::string_view text (reinterpret_cast<const char*> (data), size);
    int brackets = 0, digits = 0;

    for (std::size_t i = 0; i < size; ++i)
    {
        const char c = text[i];
        brackets += (c == '[' || c == '{') ? 1 : 0;
        digits = (c >= '0' && c <= '9') ? digits + 1 : (c == '.' ? digits : 0);   // significant digits of a number

        if (brackets > 64 || digits > 15)
            return false;

        if (c == '\\' && i + 3 < size && text[i + 1] == 'u' && (text[i + 2] == 'd' || text[i + 2] == 'D')
            && std::string_view ("89abcdefABCDEF").find (text[i + 3]) != std::string_view::npos)
            return false;

        // The framework gathers an exponent in an int.
        if (c == 'e' || c == 'E')
        {
            auto j = i + 1;

            if (j < size && (text[j] == '-' || text[j] == '+'))
                ++j;

            const auto first = j;

            while (j < size && text[j] >= '0' && text[j] <= '9')
                ++j;

            if (j - first > 5)
                return false;
        }

        // The framework reads a zero with a large exponent as infinity.
        if ((c == 'e' || c == 'E') && i > 0)
        {
            auto j = i;
            bool zero = true, digit = false;

            while (j > 0 && ((text[j - 1] >= '0' && text[j - 1] <= '9') || text[j - 1] == '.'))
            {
                --j;
                zero = zero && (text[j] == '0' || text[j] == '.');
                digit = digit || text[j] != '.';
            }

            if (zero && digit)
                return false;
        }

        if (c == '-')
        {
            auto j = i + 1;

            while (j < size && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) text[j]))
                ++j;

            if (j >= size || text[j] < '0' || text[j] > '9')
                return false;
        }
    }

    return true;
}

void checkDoor (const juce::String& text, const JsonLimits& limits)
{
    juce::var value;
    juce::String why;

    if (! parseJsonSafely (text, value, limits, &why))
    {
        fuzz::require (value.isVoid() && why.isNotEmpty(), "a refusal with a value or without a reason");
        return;
    }

    fuzz::require (value.isObject() || value.isArray(), "the door read something but an object or array");

    const auto once = juce::JSON::toString (value, true);
    juce::var again;
    fuzz::require (parseJsonSafely (once, again, limits, &why), "the door refused what it had read and written");
    fuzz::require (juce::JSON::toString (again, true) == once, "a read and write changed the value");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto raw = fuzz::rawText (data, size);

    checkDoor (raw, JsonLimits());

    JsonLimits small;
    small.maxDepth = 4;
    small.maxValues = 40;
    small.maxDistinctKeys = 6;
    checkDoor (raw, small);

    if (frameworkCanRead (data, size))
    {
        juce::var ours, theirs;

        if (parseJsonSafely (raw, ours))
        {
            fuzz::require (juce::JSON::parse (raw, theirs).wasOk(), "the door read a text the framework refuses");
            fuzz::require (juce::JSON::toString (ours, true) == juce::JSON::toString (theirs, true),
                           "the door and the framework read the same text differently");
        }
    }

    return 0;
}
