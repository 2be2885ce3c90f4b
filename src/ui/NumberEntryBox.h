#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace ondrel
{

//==============================================================================
/**
    The small box in which a number is typed, shown in a popup (GlassPopup or a call-out
    box) over the control it sets: 84 x 28 pixels, its text editor inset by 3 pixels,
    the text centred and selected whole when the editor gets the focus. Return commits:
    the derived box's parser reads the text, the commit function gets the number when
    there is one, and the popup closes either way. Escape closes the popup without
    committing. The editor accepts any characters; only the parser judges them.

    The box takes the keyboard focus once it has been placed in a showing popup. The
    strip's dB box (DbEntryBox) and the effect knobs' value box (ValueEntryBox) are the
    two kinds. Message thread.
*/
class NumberEntryBox : public juce::Component
{
public:
    static constexpr int defaultWidth = 84;
    static constexpr int defaultHeight = 28;
    static constexpr int editorInset = 3;

    /** A box showing `initialText`; `onCommit` (may be empty) receives the number read.
        `editorTitle` is the text editor's accessible title. */
    NumberEntryBox (const juce::String& initialText, const juce::String& editorTitle,
                    std::function<void (double)> onCommit);
    ~NumberEntryBox() override;

    /** The text editor inside the box. */
    juce::TextEditor& getEditor() noexcept { return editor; }

    /** Reads the editor's text (as the Return key does), commits the number when the text
        gives one, then closes the enclosing popup (also when the commit function deleted
        the control it sets). */
    void commit();

    /** Closes the enclosing popup without committing (as the Escape key does). */
    void cancel();

    //==============================================================================
    void parentHierarchyChanged() override;
    void resized() override;

protected:
    /** The number a typed text stands for, ready to commit; nothing when it is none. */
    virtual std::optional<double> readTyped (const juce::String& text) const = 0;

private:
    juce::TextEditor editor;
    std::function<void (double)> onCommit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberEntryBox)
};

} // namespace ondrel
