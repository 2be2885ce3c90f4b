/*
 * Turns typed text into a number for the shared entry box: readTyped hands the text to parseText,
 * which copies the sign, the digits and one separator into a C-form string and converts that.
 */
#include "effectui/ValueEntryBox.h"

#include "core/Translation.h"

namespace ondrel
{

ValueEntryBox::ValueEntryBox (const juce::String& initialText, std::function<void (double)> commitCallback)
    : NumberEntryBox (initialText, translate ("Value"), std::move (commitCallback))
{
}

ValueEntryBox::~ValueEntryBox() = default;

std::optional<double> ValueEntryBox::parseText (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    // The number is copied in the C form (a point as separator) and read at the end.
    juce::String number;

    if (*p == '+' || *p == '-')
    {
        if (*p == '-')
            number << '-';

        ++p;
    }

    auto digits = false, separator = false;

    for (;; ++p)
    {
        const auto c = *p;

        if (c >= '0' && c <= '9')
        {
            number << (char) c;
            digits = true;
        }
        else if ((c == '.' || c == ',') && ! separator)
        {
            // A second separator ends the number, so "1.234,5" is read as 1.234.
            number << '.';
            separator = true;
        }
        else
        {
            break;
        }
    }

    // A lone sign or point also leaves text in `number`, so the test is on digits and not on an
    // empty string.
    if (! digits)
        return std::nullopt;

    return number.getDoubleValue();
}

std::optional<double> ValueEntryBox::readTyped (const juce::String& text) const
{
    return parseText (text);
}

} // namespace ondrel
