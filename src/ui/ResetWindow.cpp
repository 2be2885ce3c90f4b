/*
 * Shows a window of tick boxes and turns the ticked rows into a bit mask, which goes to the
 * caller's callback once an alert has been answered with Reset. The rows are built from one table;
 * each click runs through refresh, which derives the Reset All tick and the Reset button's state
 * from the mask. Nothing is moved or deleted here: that is left to the callback. Closing,
 * cancelling and confirming only hide the window.
 */
#include "ui/ResetWindow.h"

#include "core/Translation.h"
#include "ui/KeyText.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{
namespace
{
const juce::Colour background (0xff38383c);
const juce::Colour descriptionColour (0xff909098);
constexpr int contentWidth = 520;
constexpr int rowHeight = 46;
constexpr int margin = 14;
// Bits 1 to 64 added up, that is 127: the rows Reset All stands for. Recordings, 128, stays
// outside. A new category that belongs to Reset All must be added here too.
constexpr int allTickedMask = 0x7f;

struct RowText
{
    const char* title;
    const char* description;
    // A power of two of its own for each category, since the bits are combined into the mask. 0
    // marks the Reset All row, which adds nothing to it.
    int bit;
};

const RowText rowTexts[] = {
    { "Reset All", "Everything below at once, as if Ondrel was just installed.", 0 },
    { "Settings", "App settings, window sizes, theme, language, MIDI Learn.", 1 },
    { "Hardware", "Audio device, sample rate, buffer, input and output names.", 2 },
    { "Key Commands", "All shortcuts back to the defaults.", 4 },
    { "Plug-In Scanner", "The list of scanned plug-ins. They are scanned again at the next start.", 8 },
    { "Presets", "Your channel presets and plug-in presets.", 16 },
    { "Scenes", "Your scene files and scene templates.", 32 },
    { "Sample Pad Kits", "The saved pad kits.", 64 },
    { "Recordings", "The recorded files. Not part of Reset All: tick it on its own.", 128 },
};
} // namespace

//==============================================================================
ResetWindow::ResetWindow (Callback onReset)
    : juce::DocumentWindow (translate ("Reset"), background, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setAlwaysOnTop (true);
    // The window owns the content and takes on its size, which the content's constructor has
    // already set.
    setContentOwned (new Content (*this, std::move (onReset)), true);
}

ResetWindow::~ResetWindow() = default;

ResetWindow::Content& ResetWindow::getContent() const
{
    // The cast holds because the constructor installs a Content; putting another component there
    // would break it.
    return *static_cast<Content*> (getContentComponent());
}

bool ResetWindow::keyPressed (const juce::KeyPress& key)
{
    if (isCloseWindowKey (key))
    {
        setVisible (false);
        return true;
    }

    return juce::DocumentWindow::keyPressed (key);
}

void ResetWindow::closeButtonPressed()
{
    setVisible (false);
}

//==============================================================================
ResetWindow::Content::Content (ResetWindow& w, Callback callback)
    : window (w), onReset (std::move (callback))
{
    setTitle (translate ("Reset"));
    showAlert = showAlertAtPointer;

    // Reset All and Recordings use member toggles because rowClicked and refresh need to tell them
    // apart. The others live on the heap, so the pointers kept in `rows` stay valid as more are
    // added.
    for (const auto& text : rowTexts)
    {
        if (text.bit == 0)
            addRow (resetAllToggle, text.title, text.description, 0);
        else if (text.bit == 128)
            addRow (recordingsToggle, text.title, text.description, 128);
        else
            addRow (*ownedToggles.emplace_back (std::make_unique<juce::ToggleButton>()), text.title, text.description,
                    text.bit);
    }

    cancelButton.setButtonText (translate ("Cancel"));
    cancelButton.onClick = [this] { window.setVisible (false); };
    addAndMakeVisible (cancelButton);

    resetButton.setButtonText (translate ("Reset"));
    resetButton.setTooltip (translate ("Moves what is ticked away and closes Ondrel."));
    resetButton.onClick = [this] { confirm(); };
    addAndMakeVisible (resetButton);

    refresh();
    // Comes after the rows exist, because setting the size lays them out. Nine rows give 9 * 46 +
    // 152 = 566; the 152 holds the margins, the gap under Reset All, the note and the buttons.
    setSize (contentWidth, (int) rows.size() * rowHeight + 152);
}

ResetWindow::Content::~Content() = default;

void ResetWindow::Content::addRow (juce::ToggleButton& toggle, const char* title, const char* description, int bit)
{
    const int index = (int) rows.size();
    toggle.setButtonText (translate (title));
    toggle.setTooltip (translate (description));
    // The index is captured rather than a reference to the row, as `rows` may move its elements
    // while it grows. Rows must therefore keep their order.
    toggle.onClick = [this, index] { rowClicked (index); };
    addAndMakeVisible (toggle);

    auto label = std::make_unique<juce::Label> (juce::String(), translate (description));
    label->setFont (juce::Font (13.0f));
    label->setColour (juce::Label::textColourId, descriptionColour);
    label->setInterceptsMouseClicks (false, false);
    // The toggle's tooltip carries the same text for screen readers.
    label->setAccessible (false);
    addAndMakeVisible (*label);

    rows.push_back ({ &toggle, std::move (label), bit });
}

// The toggle has already changed when this runs. Reset All passes its new state to every row but
// Recordings, without notifications; refresh then brings the rest in line.
void ResetWindow::Content::rowClicked (int index)
{
    if (rows[(size_t) index].toggle == &resetAllToggle)
    {
        const bool on = resetAllToggle.getToggleState();

        for (auto& row : rows)
            if (row.toggle != &resetAllToggle && row.toggle != &recordingsToggle)
                row.toggle->setToggleState (on, juce::dontSendNotification);
    }

    refresh();
}

void ResetWindow::Content::refresh()
{
    // The tick follows the other rows: with all seven on the mask is 127 and it shows; unticking
    // Scenes leaves 95 and clears it. Recordings is masked out and has no effect.
    resetAllToggle.setToggleState ((tickedMask() & allTickedMask) == allTickedMask, juce::dontSendNotification);
    resetButton.setEnabled (tickedMask() != 0);
}

// Settings and Presets together give 1 | 16 = 17; 0 means nothing is ticked.
int ResetWindow::Content::tickedMask() const
{
    int mask = 0;

    for (const auto& row : rows)
        if (row.toggle->getToggleState())
            mask |= row.bit;

    return mask;
}

juce::String ResetWindow::Content::tickedTitles() const
{
    juce::StringArray titles;

    // Reset All is left out, so the alert names the single categories it covers.
    for (const auto& row : rows)
        if (row.bit != 0 && row.toggle->getToggleState())
            titles.add (row.toggle->getButtonText());

    return titles.joinIntoString (", ");
}

juce::String ResetWindow::Content::noteText()
{
    return translate ("What you tick moves to the folder \"Ondrel Reset (date)\", nothing is deleted. "
                      "Ondrel closes after Reset; open it again.");
}

void ResetWindow::Content::confirm()
{
    // Taken once, so the callback gets the same choice that the message lists, even if a tick
    // changes while the alert is open.
    const int mask = tickedMask();
    const auto message = translate ("Reset these now?\n\n") + tickedTitles()
                       + translate ("\n\nOndrel closes. They are moved to the folder \"Ondrel Reset (date)\" when you open it again.");

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (translate ("Reset"))
                             .withMessage (message)
                             .withButton (translate ("Reset"))
                             .withButton (translate ("Cancel"))
                             .withAssociatedComponent (this);

    // The answer arrives later, when this content may be gone; the safe pointer then reads as null
    // and the answer is dropped.
    juce::Component::SafePointer<Content> self (this);

    if (showAlert)
        showAlert (options, [self, mask] (int result)
        {
            // The first button of an alert answers 1.
            if (result != 1 || self == nullptr)
                return;

            self->window.setVisible (false);

            if (self->onReset)
                self->onReset (mask);
        });
}

void ResetWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (descriptionColour);

    // addJustifiedText places the first line's baseline at the given y.
    juce::GlyphArrangement note;
    note.addJustifiedText (juce::Font (13.0f), noteText(), (float) noteArea.getX(), (float) noteArea.getY() + 13.0f,
                           (float) noteArea.getWidth(), juce::Justification::left);
    note.draw (g);
}

void ResetWindow::Content::resized()
{
    int y = margin;

    for (const auto& row : rows)
    {
        row.toggle->setBounds (margin, y, getWidth() - 2 * margin, 24);
        row.description->setBounds (40, y + 24, getWidth() - 54, 20);
        y += rowHeight;

        // Sets Reset All apart from the single categories below it.
        if (row.bit == 0)
            y += 8;
    }

    const int buttonsTop = getHeight() - margin - 30;
    // At most 44 high, and less, down to 0, when the rows leave no more room above the buttons. At
    // the size set in the constructor y ends at 436 and buttonsTop is 522, so it gets the full 44.
    noteArea = { margin, y + 6, getWidth() - 2 * margin, juce::jmin (44, juce::jmax (0, buttonsTop - (y + 6))) };
    resetButton.setBounds (getWidth() - 104, buttonsTop, 90, 30);
    // 202 is 104 for the Reset button and its margin, 90 for this button and a gap of 8.
    cancelButton.setBounds (getWidth() - 202, buttonsTop, 90, 30);
}

} // namespace ondrel
