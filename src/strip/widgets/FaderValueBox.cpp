/*
 * Shows the fader's level as text and lets the user type a new one. The box listens to the fader
 * and repaints on a change, so a typed level or wheel step goes to the fader first and comes back
 * as new text. Double-click opens a hidden editor over the box; Return or loss of focus applies
 * its text, Escape drops it.
 */
#include "strip/widgets/FaderValueBox.h"

#include "ui/Fonts.h"

namespace ondrel::StripWidgets
{

namespace
{
/** Whether the text begins with a number: an optional sign, then a digit or a point
    followed by a digit. */
bool beginsWithNumber (const juce::String& text)
{
    // At the end of the text the pointer reads a terminating zero, which is no digit, so empty
    // text or a lone sign fails.
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}
} // namespace

FaderValueBox::FaderValueBox (FaderSlider& f) : fader (f)
{
    editor.setMultiLine (false);
    editor.setFont (boldFont (10.0f));
    editor.setJustification (juce::Justification::centred);
    editor.setIndents (0, 0);
    editor.setBorder ({});
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2e));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.onReturnKey = [this] { finishEditing (true); };
    editor.onFocusLost = [this] { finishEditing (true); };
    editor.onEscapeKey = [this] { finishEditing (false); };
    addChildComponent (editor);

    fader.addListener (this);
}

FaderValueBox::~FaderValueBox()
{
    // The fader is held by reference and used here, so it must outlive this box.
    fader.removeListener (this);
}

void FaderValueBox::setLearning (bool shouldShowLearning)
{
    if (learning != shouldShowLearning)
    {
        learning = shouldShowLearning;
        repaint();
    }
}

juce::String FaderValueBox::levelText (double db)
{
    if (db <= -59.95)
        return "-inf";

    return juce::String (db, 1);
}

juce::String FaderValueBox::shownText() const
{
    return learning ? juce::String ("CC?") : levelText (fader.getValue());
}

std::optional<double> FaderValueBox::parseTypedLevel (const juce::String& typed)
{
    const auto text = typed.trim().toLowerCase();

    if (text.startsWith ("-i") || text == "inf")
        return -60.0;

    // A text that does not begin with a number (such as "x5") sets nothing, rather than
    // the 0 dB that reading its leading number would give.
    if (! text.containsAnyOf ("0123456789") || ! beginsWithNumber (text))
        return std::nullopt;

    // Reads the leading number and ignores what follows: "-6.5 db" gives -6.5, and "12" is limited
    // to 6.
    return juce::jlimit (-60.0, 6.0, text.getDoubleValue());
}

void FaderValueBox::beginEditing()
{
    // In learn mode the editor opens with "CC?", which parses to nothing, so leaving it unchanged
    // keeps the level.
    editor.setText (shownText(), juce::dontSendNotification);
    editor.setVisible (true);

    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
}

void FaderValueBox::finishEditing (bool apply)
{
    // Hiding the editor below can take its focus and call this again with apply set. The check
    // stops that second call, which would otherwise apply text that Escape had just dropped.
    if (! editor.isVisible())
        return;

    const auto text = editor.getText().trim().toLowerCase();
    editor.setVisible (false);

    if (! apply || text.isEmpty())
        return;

    if (const auto level = parseTypedLevel (text))
        fader.setValue (*level, juce::sendNotificationSync);
}

void FaderValueBox::mouseDoubleClick (const juce::MouseEvent&)
{
    beginEditing();
}

void FaderValueBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // No Shift is needed here, unlike over the fader itself.
    fader.stepByWheel (wheel.deltaY, e.mods.isCtrlDown());
}

void FaderValueBox::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xff242428));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0x80909098));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (boldFont (10.0f));
    g.drawText (shownText(), getLocalBounds(), juce::Justification::centred, false);
}

void FaderValueBox::resized()
{
    editor.setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void FaderValueBox::sliderValueChanged (juce::Slider*)
{
    repaint();
}

} // namespace ondrel::StripWidgets
