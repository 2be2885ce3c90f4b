#include "strip/widgets/DbEntryBox.h"

#include "core/Translation.h"

#include <cmath>

namespace ondrel
{

namespace
{
    // An optional sign, then digits with at most one decimal point, at least one digit.
    // Stricter than reading the leading number: "-", "." or "+-3" would otherwise read
    // as 0 dB and move a send at -60 dB to full level.
    bool isPlainDecimal (const juce::String& text)
    {
        auto p = text.getCharPointer();

        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0, points = 0;

        for (; ! p.isEmpty(); ++p)
        {
            if (juce::CharacterFunctions::isDigit (*p))
                ++digits;
            else if (*p == '.' && ++points == 1)
                continue;
            else
                return false;
        }

        return digits > 0;
    }
}

//==============================================================================
DbEntryBox::DbEntryBox (float initialDb, std::function<void (double)> commitCallback)
    : NumberEntryBox (initialText (initialDb), translate ("Level in dB"), std::move (commitCallback))
{
}

DbEntryBox::~DbEntryBox() = default;

juce::String DbEntryBox::initialText (float db)
{
    if (db <= -59.5f)
        return "-inf";

    // Values that round to zero show "0.0", not "-0.0".
    auto tenth = std::round ((double) db * 10.0) / 10.0;

    if (tenth == 0.0)
        tenth = 0.0;

    return juce::String (tenth, 1);
}

std::optional<double> DbEntryBox::parseText (const juce::String& typed)
{
    auto text = typed.trim().toLowerCase();

    if (text.endsWith ("db"))
        text = text.dropLastCharacters (2).trim();

    if (text == "-inf" || text == "inf" || text == "off" || text == "-oo")
        return minDb;

    if (text.isEmpty() || ! text.containsOnly ("+-0123456789.,"))
        return std::nullopt;

    text = text.replaceCharacter (',', '.');

    if (! isPlainDecimal (text))
        return std::nullopt;

    return text.getDoubleValue();
}

std::optional<double> DbEntryBox::readTyped (const juce::String& text) const
{
    if (const auto value = parseText (text))
        return juce::jlimit (minDb, maxDb, *value);

    return std::nullopt;
}

} // namespace ondrel
