/*
 * Runs the typing box from focus to closing: the editor's Return and Escape keys lead to commit
 * and cancel, and both end by dismissing the enclosing popup. Derived boxes supply only readTyped,
 * which turns the text into a number.
 */
#include "ui/NumberEntryBox.h"

#include "ui/GlassPopup.h"

namespace ondrel
{

NumberEntryBox::NumberEntryBox (const juce::String& initialText, const juce::String& editorTitle,
                                std::function<void (double)> commitCallback)
    : onCommit (std::move (commitCallback))
{
    editor.setJustification (juce::Justification::centred);
    editor.setSelectAllWhenFocused (true);
    editor.setText (initialText, juce::dontSendNotification);
    editor.setTitle (editorTitle);
    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { cancel(); };
    addAndMakeVisible (editor);

    setSize (defaultWidth, defaultHeight);
}

NumberEntryBox::~NumberEntryBox() = default;

void NumberEntryBox::commit()
{
    // Taken before onCommit runs, since that call may delete this box and a plain this could not
    // be tested afterwards.
    juce::Component::SafePointer<NumberEntryBox> self (this);

    if (const auto value = readTyped (editor.getText()); value.has_value() && onCommit)
        onCommit (*value);

    // The commit may have closed the popup (and this box with it) already.
    if (self != nullptr)
        dismissEnclosingPopup (this);
}

void NumberEntryBox::cancel()
{
    dismissEnclosingPopup (this);
}

//==============================================================================
void NumberEntryBox::parentHierarchyChanged()
{
    juce::Component::SafePointer<juce::TextEditor> target (&editor);

    // Asynchronous: the popup becomes showing only after it has been put on the desktop.
    juce::MessageManager::callAsync ([target]
    {
        // The box may be deleted or hidden before the message arrives, so both are checked first.
        if (target != nullptr && target->isShowing())
        {
            target->grabKeyboardFocus();
            target->selectAll();
        }
    });
}

void NumberEntryBox::resized()
{
    // The default 84 x 28 box gives the editor 78 x 22; a box under 6 pixels gives 0, not a
    // negative size.
    editor.setBounds (editorInset, editorInset, juce::jmax (getWidth() - 2 * editorInset, 0),
                      juce::jmax (getHeight() - 2 * editorInset, 0));
}

} // namespace ondrel
