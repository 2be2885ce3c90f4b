#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The Reset window: one row per group of settings and files, ticked by the user, and
    a Reset button that asks once more and then hands the ticked mask to the callback
    (the mixer writes the request and quits; the reset itself runs at the next start).
    Closing hides it; the ticks stay for the next opening in the same run. Message thread.
*/
class ResetWindow final : public juce::DocumentWindow
{
public:
    using Callback = std::function<void (int mask)>;

    explicit ResetWindow (Callback onReset);
    ~ResetWindow() override;

    /** Escape (no modifier) and Ctrl+W (with or without Shift) hide the window. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Hides the window. */
    void closeButtonPressed() override;

    class Content;
    Content& getContent() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResetWindow)
};

//==============================================================================
class ResetWindow::Content final : public juce::Component
{
public:
    /** Shows the confirmation; tests replace it. Default: showAlertAtPointer. */
    using AlertShower = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;

    Content (ResetWindow& window, Callback onReset);
    ~Content() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The OR of the mask bits of the ticked rows. */
    int tickedMask() const;

    /** Asks "Reset these now?" and, on the first button, hides the window and calls back. */
    void confirm();

    /** The number of rows (nine) and row i's toggle, description and bit (0 for Reset All). */
    int getNumRows() const { return (int) rows.size(); }
    juce::ToggleButton& rowToggle (int index) const { return *rows[(size_t) index].toggle; }
    juce::Label& rowDescription (int index) const { return *rows[(size_t) index].description; }
    int rowBit (int index) const { return rows[(size_t) index].bit; }

    juce::TextButton& getResetButton() { return resetButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

    /** The note under the rows, translated. */
    static juce::String noteText();

    /** The titles of the ticked rows but Reset All, in row order, joined with ", ". */
    juce::String tickedTitles() const;

    AlertShower showAlert;

private:
    struct Row
    {
        juce::ToggleButton* toggle = nullptr;
        std::unique_ptr<juce::Label> description;
        int bit = 0;
    };

    void addRow (juce::ToggleButton& toggle, const char* title, const char* description, int bit);
    void rowClicked (int index);
    void refresh();

    ResetWindow& window;
    Callback onReset;
    juce::ToggleButton resetAllToggle, recordingsToggle;
    std::vector<std::unique_ptr<juce::ToggleButton>> ownedToggles;
    std::vector<Row> rows;
    juce::TextButton cancelButton, resetButton;
    juce::Rectangle<int> noteArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

} // namespace ondrel
