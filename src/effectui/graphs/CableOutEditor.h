#pragma once

#include "effects/framework/InsertEffect.h"
#include "hardware/CableOutSink.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

/** The Output Router editor's width for an effect name: at least 600, else room for the
    name (bold 14), its category (plain 11) and 495 px of title bar. */
int cableOutEditorWidth (const juce::String& effectName);

/** The status line of a destination: its text and colour for a device name and whether
    that destination's device is open. */
struct CableOutStatus
{
    juce::String text;
    juce::Colour colour;
};
CableOutStatus cableOutStatus (const juce::String& deviceName, bool open);

//==============================================================================
/**
    The Output Router's editor (W x 175): for each of its two destinations a device chooser
    listing the output devices of the last scan (a stored name that the scan lacks is kept
    as its own item, marked "  (not available)") with a status line under it, and a send
    gain fader; a mode button (pass through / send only) and Refresh, which scans again and
    reopens chosen devices that are closed. The device names live in the effect
    (CableOut::Sink). A 500 ms timer follows the gains, the mode and the open states,
    touching a label only when its text changes. A scan runs only at construction and on
    Refresh. Message thread only.
*/
class CableOutEditor : public juce::Component,
                       public juce::Timer
{
public:
    CableOutEditor (InsertEffect& effect, CableOut::Sink& sink);
    ~CableOutEditor() override;

    void paint (juce::Graphics&) override;

    /** Scans the devices again, rebuilds both choosers and, with `reconnect`, reopens a
        chosen device that is not open. A scan that fails or finds nothing keeps the stored
        names (shown as not available) and detaches nothing. */
    void refreshDeviceList (bool reconnect);

    /** What the 500 ms timer does. */
    void timerCallback() override;

    /** The item of deviceChooser[d] with `id` was chosen. */
    void deviceChosen (int d);

    void updateStatusLines();
    void updateModeText();

    juce::Rectangle<int> devicesArea, sendArea;
    juce::StringArray deviceNames;
    juce::StringArray chooserNames[2];
    juce::ComboBox deviceChooser[2];
    juce::Label statusLabel[2];
    juce::Slider gainFader[2];
    juce::Label valueLabel[2], nameLabel[2];
    juce::TextButton modeButton, refreshButton;

    /** Parameter index of destination d's gain. */
    static int gainParam (int d) noexcept { return d == 0 ? 0 : d + 1; }

private:
    InsertEffect& effect;
    CableOut::Sink& sink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableOutEditor)
};

} // namespace ondrel
