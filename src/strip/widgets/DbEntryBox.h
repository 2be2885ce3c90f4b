#pragma once

#include "ui/NumberEntryBox.h"

#include <functional>
#include <optional>

namespace ondrel
{

//==============================================================================
/**
    The box for typing a level in dB over a fader, knob or value box: the shared
    NumberEntryBox with the level parser. Return commits the typed level, clamped to
    -60..+12 dB, and closes the popup; Escape closes it without committing. Text that
    is not a level commits nothing and still closes the popup. Message thread.
*/
class DbEntryBox : public NumberEntryBox
{
public:
    static constexpr double minDb = -60.0;
    static constexpr double maxDb = 12.0;

    /** A box showing `initialDb`; `onCommit` (may be empty) receives the committed dB. */
    DbEntryBox (float initialDb, std::function<void (double)> onCommit);
    ~DbEntryBox() override;

    /** The text a box shows first: "-inf" at -59.5 dB or lower, else one decimal ("-12.0"). */
    static juce::String initialText (float db);

    /** The level typed as text, unclamped: trimmed, case ignored, an optional "db" suffix;
        "-inf", "inf", "off" and "-oo" read as -60; otherwise an optional sign and a decimal
        number with a point or a comma and at least one digit. Nothing for any other text. */
    static std::optional<double> parseText (const juce::String& text);

protected:
    /** parseText, clamped to -60..+12 dB. */
    std::optional<double> readTyped (const juce::String& text) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbEntryBox)
};

} // namespace ondrel
