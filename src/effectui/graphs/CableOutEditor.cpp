/*
 * Builds the editor of an effect that also sends its channel to up to two audio devices: per
 * output a device chooser, a status line and a gain fader, plus shared mode and refresh buttons.
 * Gains and mode are written to the effect as parameters, while device choices go to the sink by
 * name. refreshDeviceList fills the choosers from one scan and keeps the names behind their
 * entries for deviceChosen. A 500 ms timer carries the state of the effect and the sink back into
 * the faders, mode text and status lines.
 */
#include "effectui/graphs/CableOutEditor.h"

#include "core/Translation.h"
#include "effectui/EffectCategories.h"
#include "effectui/ParamText.h"
#include "effectui/SectionPanel.h"
#include "hardware/HardwareSetup.h"
#include "hardware/SharedDevice.h"
#include "ui/Fonts.h"

#include <cmath>

namespace ondrel
{

namespace
{
// Values above 0.5 mean send only, the rest pass through.
constexpr int cableOutModeParam = 1;

void styleCableOutLabel (juce::Label& label, const juce::Font& font, juce::Colour colour)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
    label.setBorderSize ({});
}

/** The scan; a lister that throws counts as one that found nothing. */
juce::StringArray scanCableOutDevices()
{
    try
    {
        return CableOut::outputDeviceNames();
    }
    catch (...)
    {
        return {};
    }
}
} // namespace

int cableOutEditorWidth (const juce::String& effectName)
{
    const auto nameWidth = (int) std::ceil (boldFont (14.0f).getStringWidthFloat (effectName));
    const auto categoryWidth = (int) std::ceil (juce::Font (11.0f).getStringWidthFloat (effectCategoryOf (effectName)));
    // The editor grows past 600 px once the two texts together take more than 105 px.
    return std::max (600, nameWidth + categoryWidth + 495);
}

CableOutStatus cableOutStatus (const juce::String& deviceName, bool open)
{
    // Tested first, so `open` counts only when a device has been chosen.
    if (deviceName.isEmpty())
        return { translate ("No device chosen"), juce::Colour (0xff909098) };

    if (open)
        return { translate ("Sending to: {1}", deviceName), juce::Colour (0xff40c040) };

    return { translate ("Not available: {1} (unplugged or in use?). Press Refresh.", deviceName),
             juce::Colour (0xffe04040) };
}

//==============================================================================
CableOutEditor::CableOutEditor (InsertEffect& e, CableOut::Sink& s)
    : effect (e), sink (s)
{
    const int width = cableOutEditorWidth (effect.name());
    setSize (width, 175);
    // At a width of 600 this panel spans x 468..596 and the devices panel 4..465, which leaves 4
    // px at the edges and 3 px between them.
    sendArea = { width - 132, 4, 128, 167 };
    devicesArea = { 4, 4, width - 139, 167 };

    for (int d = 0; d < 2; ++d)
    {
        const auto number = juce::String (d + 1);
        auto& chooser = deviceChooser[d];
        // Rows are 44 px apart: the choosers are at y 24 and 68, with their status lines at 49 and
        // 93.
        chooser.setBounds (devicesArea.getX() + 8, devicesArea.getY() + 20 + 44 * d, devicesArea.getWidth() - 16, 24);
        chooser.setTitle (translate ("Output {1} device", number));
        chooser.setTooltip (translate ("Output {1}: the audio device this channel is also sent to (for a virtual cable, choose its input). The main audio device is not affected.",
                                       number));
        chooser.onChange = [this, d] { deviceChosen (d); };
        addAndMakeVisible (chooser);

        auto& status = statusLabel[d];
        status.setBounds (devicesArea.getX() + 8, chooser.getBottom() + 1, devicesArea.getWidth() - 16, 16);
        status.setFont (juce::Font (11.0f));
        status.setInterceptsMouseClicks (false, false);
        status.setBorderSize ({});
        addAndMakeVisible (status);

        // gainParam (d) has to name an existing parameter: `def` is read directly here, and the
        // fader's callback keeps the pointer for as long as the editor lives.
        const auto* def = effect.paramDef (gainParam (d));
        auto& fader = gainFader[d];
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setRange (def->minValue, def->maxValue, def->step > 0.0f ? def->step : 0.0);

        // Puts skewCentre at the middle of the fader's travel. A range of 0..4 with centre 1 gives
        // log 0.5 / log 0.25 = 0.5. A centre on either end is left out, since the logarithm there
        // would be 0 or infinite.
        if (def->skewCentre > def->minValue && def->skewCentre < def->maxValue)
            fader.setSkewFactor (std::log (0.5) / std::log ((def->skewCentre - def->minValue) / (def->maxValue - def->minValue)));

        fader.setTitle (translate ("Output {1} gain", number));
        fader.setWantsKeyboardFocus (true);
        fader.setMouseClickGrabsKeyboardFocus (false);
        fader.getProperties().set ("faderHandleW", 24);
        fader.getProperties().set ("faderHandleH", 28);
        // Set before onValueChange is assigned, so opening the editor writes no gain back to the
        // effect.
        fader.setValue (effect.param (gainParam (d)), juce::dontSendNotification);
        fader.setBounds (sendArea.getX() + 60 * d + 14, sendArea.getY() + 35, 40, 110);
        // `d` is captured by value because the callback outlives the loop. Should the effect store
        // another value than the fader's, the next tick moves the fader and its label to the
        // stored one.
        fader.onValueChange = [this, d, def]
        {
            const auto value = gainFader[d].getValue();
            effect.setParamClamped (gainParam (d), (float) value);
            valueLabel[d].setText (formatParamValue (*def, value), juce::dontSendNotification);
        };
        addAndMakeVisible (fader);

        styleCableOutLabel (valueLabel[d], semiboldFont (10.0f), juce::Colour (0xffd8d8dc));
        valueLabel[d].setText (formatParamValue (*def, fader.getValue()), juce::dontSendNotification);
        valueLabel[d].setBounds (sendArea.getX() + 60 * d + 4, sendArea.getY() + 20, 60, 13);
        addAndMakeVisible (valueLabel[d]);

        styleCableOutLabel (nameLabel[d], boldFont (9.0f), juce::Colour (0xff909098));
        nameLabel[d].setText (translate ("OUT {1}", number), juce::dontSendNotification);
        nameLabel[d].setBounds (sendArea.getX() + 60 * d + 4, sendArea.getY() + 147, 60, 12);
        addAndMakeVisible (nameLabel[d]);
    }

    modeButton.setBounds (devicesArea.getX() + 8, devicesArea.getBottom() - 38, 190, 30);
    modeButton.setTooltip (translate ("Pass through: the channel stays in the mixer and is also sent to the devices. Send only: the channel is also sent to the devices but is silent in the mixer."));
    modeButton.onClick = [this]
    {
        effect.setParamClamped (cableOutModeParam, effect.param (cableOutModeParam) > 0.5f ? 0.0f : 1.0f);
        // Shows the new mode at once instead of at the next tick.
        updateModeText();
    };
    addAndMakeVisible (modeButton);

    refreshButton.setButtonText (translate ("Refresh"));
    refreshButton.setTooltip (translate ("Look for the devices again (a virtual cable installed or plugged in after this window opened) and reconnect."));
    refreshButton.setBounds (modeButton.getRight() + 8, devicesArea.getBottom() - 38, 90, 30);
    refreshButton.onClick = [this]
    {
        // The mixer keeps its last device scan until asked for a fresh one.
        refreshAudioDeviceList();
        // Also tries again to open chosen devices that are not open.
        refreshDeviceList (true);
    };
    addAndMakeVisible (refreshButton);

    // Opening the editor fills the choosers but reconnects nothing.
    refreshDeviceList (false);
    updateModeText();
    startTimer (500);
}

CableOutEditor::~CableOutEditor()
{
    // Ends the ticks before the faders and labels that timerCallback updates are destroyed.
    stopTimer();
}

void CableOutEditor::refreshDeviceList (bool reconnect)
{
    const auto scan = scanCableOutDevices();

    for (int d = 0; d < 2; ++d)
    {
        // Starts again from the scan for each output, so that a missing device added for output 1
        // does not appear in output 2's list.
        deviceNames = scan;
        const auto name = sink.destinationName (d);
        auto& chooser = deviceChooser[d];
        chooser.clear (juce::dontSendNotification);
        // Id 1 is "None" and id i + 2 is name i; JUCE keeps id 0 for "nothing selected".
        chooser.addItem (translate ("- Output {1}: None (off) -", juce::String (d + 1)), 1);

        // Empty names get no entry but keep their index, so ids still match positions in the list.
        for (int i = 0; i < deviceNames.size(); ++i)
            if (deviceNames[i].isNotEmpty())
                chooser.addItem (deviceNames[i], i + 2);

        int selected = 1;

        if (name.isNotEmpty())
        {
            const auto index = deviceNames.indexOf (name);

            if (index >= 0)
            {
                selected = index + 2;
            }
            else
            {
                deviceNames.add (name);
                // The added name is last, so its index + 2 equals the new size + 1: after three
                // scanned names it has index 3 and id 5.
                selected = deviceNames.size() + 1;
                chooser.addItem (translate ("{1}  (not available)", name), selected);
            }
        }

        chooser.setSelectedId (selected, juce::dontSendNotification);
        // Each chooser keeps the list its ids were made from, because deviceNames is reset for the
        // next output and after the loop.
        chooserNames[d] = deviceNames;

        // An output that is already open is left alone, so a refresh does not interrupt it.
        if (reconnect && name.isNotEmpty() && ! sink.isDestinationOpen (d))
            sink.setDestination (d, name);
    }

    deviceNames = scan;
    updateStatusLines();
}

void CableOutEditor::deviceChosen (int d)
{
    const auto id = deviceChooser[d].getSelectedId();
    // Ids 0 and 1 give an empty name, which turns the output off; id 2 is the first name.
    const auto name = id > 1 ? chooserNames[d][id - 2] : juce::String();
    sink.setDestination (d, name);
    updateStatusLines();
}

void CableOutEditor::updateStatusLines()
{
    for (int d = 0; d < 2; ++d)
    {
        const auto name = sink.destinationName (d);
        const auto status = cableOutStatus (name, name.isNotEmpty() && sink.isDestinationOpen (d));
        auto& label = statusLabel[d];

        // Runs on each tick, so an unchanged line is skipped to save repaints. Comparing the text
        // is enough, as the colour goes with the wording. A new label is empty, so the first call
        // fills it in.
        if (label.getText() == status.text)
            continue;

        label.setText (status.text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, status.colour);
        label.setTitle (translate ("Output {1} status", juce::String (d + 1)));
        label.setDescription (status.text);
    }
}

void CableOutEditor::updateModeText()
{
    const auto text = effect.param (cableOutModeParam) > 0.5f ? translate ("MODE: SEND ONLY") : translate ("MODE: PASS THROUGH");

    // Spares the button a needless update on ticks where the mode is the same.
    if (modeButton.getButtonText() != text)
        modeButton.setButtonText (text);
}

void CableOutEditor::timerCallback()
{
    updateModeText();
    updateStatusLines();

    for (int d = 0; d < 2; ++d)
    {
        const auto value = (double) effect.param (gainParam (d));

        // The tolerance absorbs the rounding of a float parameter against the fader's double: 0.1
        // differs by about 1.5e-9 and does not count as a change.
        if (std::abs (gainFader[d].getValue() - value) > 0.000001)
        {
            // Without a notification onValueChange does not run, so the value is not written back
            // to the effect; the label therefore has to be set separately.
            gainFader[d].setValue (value, juce::dontSendNotification);
            valueLabel[d].setText (formatParamValue (*effect.paramDef (gainParam (d)), value), juce::dontSendNotification);
        }
    }
}

void CableOutEditor::paint (juce::Graphics& g)
{
    // Child components are painted after this, so the controls appear on top of the panels.
    g.fillAll (juce::Colour (0xff3f3f44));
    drawSectionPanel (g, devicesArea, translate ("Output Devices (up to 2)"), false);
    drawSectionPanel (g, sendArea, translate ("SEND"), false);
}

} // namespace ondrel
