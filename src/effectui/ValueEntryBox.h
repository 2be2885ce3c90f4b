#pragma once

#include "ui/NumberEntryBox.h"

#include <functional>
#include <optional>

namespace ondrel
{

//==============================================================================
/**
    The box in which an effect knob's value is typed (a double-click on the knob opens
    it in a GlassPopup): the shared NumberEntryBox with a parser that reads the leading
    number of the text and ignores what follows it, so "-12dB" gives -12, "4:1" gives 4
    and "250 Hz" gives 250. The commit function gets the number as typed; the knob snaps
    and limits it. Message thread.
*/
class ValueEntryBox : public NumberEntryBox
{
public:
    /** A box showing `initialText`; `onCommit` (may be empty) receives the typed number. */
    ValueEntryBox (const juce::String& initialText, std::function<void (double)> onCommit);
    ~ValueEntryBox() override;

    /** The leading number of a text: blanks, an optional sign, then digits with at most
        one "." or "," as the decimal separator and at least one digit; what follows is
        ignored. Nothing for a text that does not begin with a number ("", "-", "abc"). */
    static std::optional<double> parseText (const juce::String& text);

protected:
    std::optional<double> readTyped (const juce::String& text) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntryBox)
};

} // namespace ondrel
