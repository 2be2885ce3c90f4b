#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace ondrel
{

//==============================================================================
/**
    A small box for typing a level in dB, shown in a popup (GlassPopup or a call-out
    box) over a fader, knob or value box. Return commits the typed value, clamped to
    -60..+12 dB, and closes the popup; Escape closes it without committing. Text that
    is not a level commits nothing and still closes the popup. The box takes the keyboard
    focus once it has been placed in a showing popup. Message thread.
*/
class DbEntryBox : public juce::Component
{
public:
    static constexpr int defaultWidth = 84;
    static constexpr int defaultHeight = 28;
    static constexpr int editorInset = 3;
    static constexpr double minDb = -60.0;
    static constexpr double maxDb = 12.0;

    /** A box showing `initialDb`; `onCommit` (may be empty) receives the committed dB. */
    DbEntryBox (float initialDb, std::function<void (double)> onCommit);
    ~DbEntryBox() override;

    /** The text editor inside the box. */
    juce::TextEditor& getEditor() noexcept { return editor; }

    /** The text a box shows first: "-inf" at -59.5 dB or lower, else one decimal ("-12.0"). */
    static juce::String initialText (float db);

    /** The level typed as text, unclamped: trimmed, case ignored, an optional "db" suffix;
        "-inf", "inf", "off" and "-oo" read as -60; otherwise an optional sign and a decimal
        number with a point or a comma and at least one digit. Nothing for any other text. */
    static std::optional<double> parseText (const juce::String& text);

    /** Commits the editor's text (as the Return key does) and closes the popup. */
    void commit();

    /** Closes the popup without committing (as the Escape key does). */
    void cancel();

    //==============================================================================
    void parentHierarchyChanged() override;
    void resized() override;

private:
    juce::TextEditor editor;
    std::function<void (double)> onCommit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbEntryBox)
};

} // namespace ondrel
