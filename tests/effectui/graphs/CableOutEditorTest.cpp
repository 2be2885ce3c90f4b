/*
 * Tests the editor of the effect that sends its two outputs to further audio devices, without
 * needing any hardware. RouterDevices replaces the two hooks through which devices are listed and
 * attached, so a test decides which names a scan finds and which can be opened. A choice in the
 * editor goes to the effect, which attaches through the fake hook, and the status line then
 * reports the result. Changes from outside reach the controls through the timer callback, which
 * the tests call directly. The hooks are shared state, so the fake must be declared before the
 * effect and the editor and thereby outlive them.
 */
#include "effectui/graphs/CableOutEditor.h"

#include "core/Translation.h"
#include "effects/space/CableOutEffect.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/GenericEffectEditor.h"
#include "effectui/ParamText.h"
#include "hardware/SharedDevice.h"
#include "ui/Fonts.h"

#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace ondrel::test
{
namespace
{

/** A shared device of a name that reads as open while its name is plugged in. */
struct RouterFakeDevice final : CableOut::SinkDevice
{
    RouterFakeDevice (const std::set<juce::String>& pluggedIn, juce::String n) : plugged (pluggedIn), name (std::move (n)) {}
    // The set is held by reference and looked up on each call, so unplugging a name in the test
    // closes a device that is already attached.
    bool isOpen() const override { return plugged.count (name) > 0; }
    void removeTap (SinkTap&) override {}
    const std::set<juce::String>& plugged;
    juce::String name;
};

/** Installs a device list and an attacher for the test's life: names in `plugged` open. */
struct RouterDevices
{
    RouterDevices()
    {
        // Both hooks capture this object's address, so it must stay where it is for as long as
        // they are installed.
        CableOut::outputDeviceLister() = [this]
        {
            // Plays the part of a scan that fails outright, as opposed to one that succeeds and
            // finds nothing.
            if (throws)
                throw std::runtime_error ("scan failed");
            return scan;
        };
        CableOut::deviceAttacher() = [this] (SinkTap&, const juce::String& name) -> std::shared_ptr<CableOut::SinkDevice>
        {
            // Counted before the check, so failed attempts are included. A test can compare counts
            // to show that no attempt was made at all.
            ++attaches;
            if (plugged.count (name) == 0)
                return nullptr;
            // The first request for a name creates its device and later ones get the same object.
            // Names that aren't plugged in return earlier and leave no entry, so the size of the
            // map is the number of different devices opened.
            auto& device = devices[name];
            if (device == nullptr)
                device = std::make_shared<RouterFakeDevice> (plugged, name);
            return device;
        };
    }

    ~RouterDevices()
    {
        // Cleared because the lambdas would otherwise point to a destroyed object when a later
        // test uses the hooks.
        CableOut::outputDeviceLister() = nullptr;
        CableOut::deviceAttacher() = nullptr;
    }

    juce::StringArray scan;
    std::set<juce::String> plugged;
    std::map<juce::String, std::shared_ptr<CableOut::SinkDevice>> devices;
    bool throws = false;
    int attaches = 0;
};

// Puts the item id in front of each text, so one comparison covers ids, texts and order together.
juce::StringArray routerItems (juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
    return items;
}

TEST (CableOutEditor, LaysOutItsPanelsAndControls)
{
    RouterDevices devices;
    CableOutEffect fx;
    CableOutEditor editor (fx, fx);
    const int w = editor.getWidth();

    // The width depends on the title, so the positions below are given relative to it and hold
    // wherever the fonts make it wider.
    EXPECT_EQ (w, cableOutEditorWidth ("Output Router"));
    EXPECT_GE (w, 600);
    EXPECT_EQ (editor.getHeight(), 175);
    // The send panel is tied to the right edge with a margin of 4, as 132 - 128 shows. The device
    // panel takes the rest and ends at w - 135, which leaves a gap of 3 between them. Both are 175
    // - 8 = 167 high.
    EXPECT_EQ (editor.sendArea, juce::Rectangle<int> (w - 132, 4, 128, 167));
    EXPECT_EQ (editor.devicesArea, juce::Rectangle<int> (4, 4, w - 139, 167));
    EXPECT_EQ (editor.deviceChooser[1].getBounds(), juce::Rectangle<int> (12, 68, w - 155, 24));
    EXPECT_EQ (editor.statusLabel[1].getBounds(), juce::Rectangle<int> (12, 93, w - 155, 16));
    EXPECT_EQ (editor.modeButton.getBounds(), juce::Rectangle<int> (12, 133, 190, 30));
    EXPECT_EQ (editor.refreshButton.getBounds(), juce::Rectangle<int> (210, 133, 90, 30));
    EXPECT_EQ (editor.gainFader[1].getBounds(), juce::Rectangle<int> (w - 132 + 74, 39, 40, 110));
    EXPECT_EQ (editor.valueLabel[1].getBounds(), juce::Rectangle<int> (w - 132 + 64, 24, 60, 13));
    EXPECT_EQ (editor.nameLabel[1].getText(), "OUT 2");
    EXPECT_EQ (editor.deviceChooser[0].getTitle(), "Output 1 device");
    EXPECT_EQ (editor.deviceChooser[1].getTooltip(),
               "Output 2: the audio device this channel is also sent to (for a virtual cable, choose its input). The main audio device is not affected.");
    EXPECT_EQ (editor.gainFader[0].getTitle(), "Output 1 gain");
    EXPECT_EQ ((int) editor.gainFader[0].getProperties()["faderHandleW"], 24);
    EXPECT_EQ ((int) editor.gainFader[0].getProperties()["faderHandleH"], 28);
    EXPECT_EQ (editor.getTimerInterval(), 500);

    // A long name widens it past 600: name + category + 495.
    const juce::String longName ("A Very Long Output Router Name For The Title Bar");
    // The two text widths are rounded up separately before they are added, so the sum can be a
    // pixel more than rounding the total would give.
    EXPECT_EQ (cableOutEditorWidth (longName),
               std::max (600, (int) std::ceil (boldFont (14.0f).getStringWidthFloat (longName))
                                  + (int) std::ceil (juce::Font (11.0f).getStringWidthFloat ("Utility")) + 495));
}

TEST (CableOutEditor, AStoredNameTheScanLacksIsKeptAsNotAvailable)
{
    RouterDevices devices;
    CableOutEffect fx;
    // "C" isn't plugged in, so nothing opens, but the effect still remembers the name. The editor
    // is built afterwards and has to show it from the start.
    fx.setDestination (0, "C");
    devices.scan = { "A", "B" };
    CableOutEditor editor (fx, fx);

    // Id 1 is the "none" entry and a device has its list position plus 2. The stored name is
    // appended after the scanned ones, so "C" at position 2 gets id 4.
    EXPECT_EQ (routerItems (editor.deviceChooser[0]),
               juce::StringArray ({ "1 - Output 1: None (off) -", "2 A", "3 B", "4 C  (not available)" }));
    EXPECT_EQ (editor.deviceChooser[0].getSelectedId(), 4);
    EXPECT_EQ (editor.statusLabel[0].getText(), "Not available: C (unplugged or in use?). Press Refresh.");
    EXPECT_EQ (editor.statusLabel[0].findColour (juce::Label::textColourId), juce::Colour (0xffe04040));
    EXPECT_EQ (editor.statusLabel[0].getTitle(), "Output 1 status");
    EXPECT_EQ (editor.statusLabel[0].getDescription(), editor.statusLabel[0].getText());
    // The chooser's own list contains the added name and the scanned list doesn't. Mixing them up
    // would make an id point to the wrong device.
    EXPECT_EQ (editor.chooserNames[0], juce::StringArray ({ "A", "B", "C" }));
    EXPECT_EQ (editor.deviceNames, juce::StringArray ({ "A", "B" }));

    // Plugged in again: Refresh reopens it and the line turns green.
    devices.plugged.insert ("C");
    devices.scan = { "A", "B", "C" };
    editor.refreshDeviceList (true);
    // The id is still 4, now because the scan itself lists "C" third, and the text has lost its
    // "not available" ending.
    EXPECT_EQ (editor.deviceChooser[0].getSelectedId(), 4);
    EXPECT_EQ (editor.deviceChooser[0].getItemText (3), "C");
    EXPECT_EQ (editor.statusLabel[0].getText(), "Sending to: C");
    EXPECT_EQ (editor.statusLabel[0].findColour (juce::Label::textColourId), juce::Colour (0xff40c040));
}

TEST (CableOutEditor, NothingChosenSelectsNoneInGrey)
{
    RouterDevices devices;
    devices.scan = { "A" };
    CableOutEffect fx;
    CableOutEditor editor (fx, fx);

    for (int d = 0; d < 2; ++d)
    {
        EXPECT_EQ (editor.deviceChooser[d].getSelectedId(), 1);
        EXPECT_EQ (editor.statusLabel[d].getText(), "No device chosen");
        EXPECT_EQ (editor.statusLabel[d].findColour (juce::Label::textColourId), juce::Colour (0xff909098));
    }
}

TEST (CableOutEditor, ChoosingADeviceAttachesItAndNoneDetaches)
{
    RouterDevices devices;
    devices.scan = { "A", "B" };
    devices.plugged = { "A" };
    CableOutEffect fx;
    CableOutEditor editor (fx, fx);

    // Id 2 is the first scanned name, "A". The synchronous notification runs the editor's handler
    // before the call returns, so the effect can be checked on the next line.
    editor.deviceChooser[0].setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (fx.destinationName (0), "A");
    EXPECT_TRUE (fx.isDestinationOpen (0));
    EXPECT_EQ (editor.statusLabel[0].getText(), "Sending to: A");
    EXPECT_EQ (editor.statusLabel[0].findColour (juce::Label::textColourId), juce::Colour (0xff40c040));

    // The same name for the second destination joins the one device.
    editor.deviceChooser[1].setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (fx.destinationName (1), "A");
    EXPECT_EQ (devices.devices.size(), 1u);
    EXPECT_EQ (editor.statusLabel[1].getText(), "Sending to: A");

    // Dropping the first destination must not disturb the second, which still holds the same
    // device and is used below.
    editor.deviceChooser[0].setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (fx.destinationName (0), "");
    EXPECT_FALSE (fx.isDestinationOpen (0));
    EXPECT_EQ (editor.statusLabel[0].getText(), "No device chosen");

    // Unplugged: the timer turns the line red.
    devices.plugged.clear();
    // The effect still has its device object, but that now reports itself closed. Only the second
    // output is affected, since the first has no device chosen.
    editor.timerCallback();
    EXPECT_EQ (editor.statusLabel[1].getText(), "Not available: A (unplugged or in use?). Press Refresh.");
}

TEST (CableOutEditor, AFailedScanKeepsTheStoredNamesAndDetachesNothing)
{
    RouterDevices devices;
    devices.scan = { "A" };
    devices.plugged = { "A" };
    CableOutEffect fx;
    fx.setDestination (1, "A");
    CableOutEditor editor (fx, fx);
    ASSERT_EQ (editor.statusLabel[1].getText(), "Sending to: A");

    // Covers both ways a scan can come up short: an exception first, then an empty list. Neither
    // may lead to the stored name being forgotten.
    for (bool throws : { true, false })
    {
        devices.throws = throws;
        devices.scan.clear();
        const auto attaches = devices.attaches;
        editor.refreshDeviceList (true);

        // The entry says "not available" because the scan lacks it, although the device is still
        // open. The list text follows the scan and the open state follows the device.
        EXPECT_EQ (routerItems (editor.deviceChooser[1]),
                   juce::StringArray ({ "1 - Output 2: None (off) -", "2 A  (not available)" })) << throws;
        EXPECT_EQ (editor.deviceChooser[1].getSelectedId(), 2);
        EXPECT_EQ (fx.destinationName (1), "A");
        EXPECT_TRUE (fx.isDestinationOpen (1));
        EXPECT_EQ (devices.attaches, attaches);   // an open device is not touched
        // The first output has no stored name to keep, so only its "none" entry is left.
        EXPECT_EQ (editor.deviceChooser[0].getNumItems(), 1);
    }
}

TEST (CableOutEditor, TheFadersAreSkewedAndFollowTheGains)
{
    RouterDevices devices;
    CableOutEffect fx;
    CableOutEditor editor (fx, fx);
    auto& fader = editor.gainFader[1];

    // The skew puts 0 dB at the middle of the travel. 0 lies 60 / 72 of the way through the range,
    // and log (0.5) / log (60 / 72) is about 3.80.
    EXPECT_NEAR (fader.getSkewFactor(), 3.8017, 0.001);
    EXPECT_EQ (fader.getMinimum(), -60.0);
    EXPECT_EQ (fader.getMaximum(), 12.0);
    EXPECT_NEAR (fader.proportionOfLengthToValue (0.5), 0.0, 1e-4);
    // Clicking a fader leaves the keyboard focus where it was, but the fader can still be reached
    // and worked from the keyboard.
    EXPECT_FALSE (fader.getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (fader.getWantsKeyboardFocus());

    // The direction from control to effect: the handler writes the parameter and updates the label
    // before the call returns.
    fader.setValue (-60.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (fx.param (CableOutEffect::gain2), -60.0f);
    EXPECT_EQ (editor.valueLabel[1].getText(), formatParamValue (*fx.paramDef (CableOutEffect::gain2), -60.0));
    EXPECT_TRUE (editor.valueLabel[1].getText().startsWith ("-60"));

    // A preset changes Gain: the next tick moves the fader and its label.
    fx.setParamClamped (CableOutEffect::gain, -6.5f);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (editor.gainFader[0].getValue(), -6.5);
    EXPECT_EQ (editor.valueLabel[0].getText(), "-6.5 dB");
    // The tick for the first fader must not have written anything back to the second gain.
    EXPECT_FLOAT_EQ (fx.param (CableOutEffect::gain2), -60.0f);
}

TEST (CableOutEditor, TheModeButtonTogglesAndFollowsTheParameter)
{
    RouterDevices devices;
    CableOutEffect fx;
    CableOutEditor editor (fx, fx);

    EXPECT_EQ (editor.modeButton.getButtonText(), "MODE: PASS THROUGH");
    editor.modeButton.triggerClick();
    // A triggered click arrives as a message, so the loop has to run for a moment before its
    // effect can be seen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fx.param (CableOutEffect::mode), 1.0f);
    EXPECT_EQ (editor.modeButton.getButtonText(), "MODE: SEND ONLY");
    editor.modeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fx.param (CableOutEffect::mode), 0.0f);
    EXPECT_EQ (editor.modeButton.getButtonText(), "MODE: PASS THROUGH");

    // Sets the parameter without the button, so the caption can only change because the tick looks
    // at the parameter.
    fx.setParamClamped (CableOutEffect::mode, 1.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.modeButton.getButtonText(), "MODE: SEND ONLY");
}

TEST (CableOutEditor, ItsTextsReadInIndonesian)
{
    RouterDevices devices;
    CableOutEffect fx;
    // The language is a global, so it is restored when the scope ends and later tests read English
    // again. It must be set before the editor is built, since the texts are checked straight after
    // construction with no tick in between.
    struct Indonesian
    {
        Indonesian() { uiLanguage = 1; }
        ~Indonesian() { uiLanguage = 0; }
    } indonesian;
    CableOutEditor editor (fx, fx);

    EXPECT_EQ (editor.statusLabel[0].getText(), "Tidak ada perangkat dipilih");
    EXPECT_EQ (editor.refreshButton.getButtonText(), "Segarkan");
    EXPECT_EQ (editor.modeButton.getButtonText(), "MODE: TERUSKAN");
    EXPECT_EQ (editor.deviceChooser[1].getItemText (0), "- Keluaran 2: Tidak ada (mati) -");
    EXPECT_EQ (editor.nameLabel[0].getText(), "KELUAR 1");
}

TEST (CableOutEditor, TheFactoryMakesItForAnOutputRouter)
{
    RouterDevices devices;
    CableOutEffect fx;
    auto editor = createCustomEditor (fx);
    // An assertion that ends the test on a null or different editor, because the next line
    // dereferences the pointer.
    ASSERT_NE (dynamic_cast<CableOutEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getHeight(), 175);

    // This effect has the same title but is not a CableOutEffect, and it must get the generic
    // editor. The title alone may not decide, or the custom editor would be given an effect
    // without the parts it works on.
    TableEffect stranger ({ { "Gain" } }, "Output Router", 31);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (createCustomEditor (stranger).get()), nullptr);
}

} // namespace
} // namespace ondrel::test
