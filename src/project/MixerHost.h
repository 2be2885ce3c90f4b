#pragma once

#include "hardware/HardwareSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

/** A strip of the host's strip list. The document code only passes it back to the host. */
struct HostStrip;

//==============================================================================
/**
    What the scene, document and undo code needs of the live mixer. The mixer window
    implements it; the document code never names the window, its strips or its device
    manager, so it runs headless over a fake host in the tests. Message thread.

    Strips are handles that stay valid while the strip is in the host's list.
*/
class MixerHost
{
public:
    virtual ~MixerHost() = default;

    //==============================================================================
    // Strips

    /** Every strip of the strip list in display order, those fading out included. */
    virtual std::vector<HostStrip*> liveStrips() = 0;
    /** Whether the strip is fading out on its way to removal. */
    virtual bool stripIsLeaving (HostStrip* strip) = 0;
    /** The strip's channel type number (0 Audio .. 4 Master) and its index. */
    virtual int stripType (HostStrip* strip) = 0;
    virtual int stripIndex (HostStrip* strip) = 0;
    /** A number no other strip of this run has had, so a strip made at the address of a
        deleted one still tells itself apart. */
    virtual std::uint64_t stripSerial (HostStrip* strip) = 0;

    /** The strip's document entry as it is now (plug-in states as the inline flag says).
        Like a captured state it is shared and never changed: a strip that stays as it is
        may give the same entry again. */
    virtual juce::var entryOfStrip (HostStrip* strip) = 0;
    /** Applies a document entry to a live strip. */
    virtual void loadEntryIntoStrip (HostStrip* strip, const juce::var& entry) = 0;
    /** The channel type and index an entry names; false when it names no strip. */
    virtual bool entryStripRef (const juce::var& entry, int& type, int& index) = 0;
    /** The channel groups the strips use, as stored; and their reading back. */
    virtual juce::var channelGroupsOf (const std::vector<HostStrip*>& strips) = 0;
    virtual void loadChannelGroups (const juce::var& groups) = 0;
    virtual void deselectAllStrips() = 0;

    /** Takes a strip back that may be fading out: visible, no longer marked for removal,
        its removal count advanced (a removal under way passes over it). */
    virtual void keepStrip (HostStrip* strip) = 0;
    /** A new strip of that type and index appended to the list, shown and connected. */
    virtual HostStrip* makeStrip (int type, int index) = 0;
    /** Fades the strips out and removes them later. */
    virtual void retireStrips (const std::vector<HostStrip*>& strips) = 0;
    /** Moves a strip of the list to `position`. */
    virtual void placeStrip (HostStrip* strip, int position) = 0;
    virtual void relayoutStrips() = 0;
    /** After many strips changed: every strip's insert and send rows are counted again,
        run on `strip`, and the routing signature is rebuilt. */
    virtual void refreshRowsAndRouting (HostStrip* strip) = 0;
    /** Deletes every strip at once, without a fade. */
    virtual void deleteAllStripsNow() = 0;
    /** Adds the channels of a fresh mixer. */
    virtual void makeDefaultChannels() = 0;

    /** Whether strip entries hold hosted plug-in states as text (else as pool handles). */
    virtual bool pluginStateInline() = 0;
    virtual void setPluginStateInline (bool inlineState) = 0;
    /** A scene's change of many strips begins or ends: strips queue their routing refresh,
        those whose routing stays keep their lists, and preset folders are listed once. */
    virtual void openRoutingBatch() = 0;
    virtual void closeRoutingBatch() = 0;

    //==============================================================================
    // Devices

    /** The hardware set-up the mixer runs. */
    virtual HardwareSetup runningHardware() = 0;
    /** The devices of the set-up that are present now; the absent ones' names go to `missing`. */
    virtual HardwareSetup presentHardware (const HardwareSetup& setup, juce::StringArray* missing) = 0;
    /** Opens the set-up's devices; false when they could not be opened (the user was told). */
    virtual bool openHardware (const HardwareSetup& setup) = 0;
    /** Tells the user which devices of a scene are not connected. */
    virtual void tellMissingDevices (const juce::StringArray& names) = 0;
    /** Moves the strips' hardware ports (and the port names with `names`) from one device
        layout to another. */
    virtual void moveStripPorts (const HardwareSetup& from, const HardwareSetup& to, bool names) = 0;

    /** The device manager's saved device state, or null when it has none. */
    virtual std::unique_ptr<juce::XmlElement> savedDeviceState() = 0;
    /** The sample rate and buffer size of the device manager's current set-up. */
    virtual double deviceSetupSampleRate() = 0;
    virtual int deviceSetupBufferSize() = 0;
    /** Asks the device manager for the rate and buffer size (0: keep that one). */
    virtual void chooseDeviceRateAndBuffer (double sampleRate, int bufferSize) = 0;
    /** Opens the device a saved device state names (the default device when it cannot be
        opened), then follows the new device. */
    virtual void restoreDeviceState (const juce::XmlElement& state) = 0;

    //==============================================================================
    // The mixer's own values

    /** The user port names as one-line JSON text; and their replacement (the port-name
        change hook runs). */
    virtual juce::String portNamesText() = 0;
    virtual void loadPortNames (const juce::String& text) = 0;

    /** The tempo the toolbar's controls set; setting it (30 .. 300) makes it the global
        tempo, set by the mixer, and shows it. */
    virtual double manualTempo() = 0;
    virtual void setManualTempo (double bpm) = 0;
    virtual bool duckingOn() = 0;
    virtual void setDuckingOn (bool on) = 0;
    /** The toolbar's transpose key (-12 .. 12); setting it makes the next sync of the
        transpose link set every linked transposer, and shows it. */
    virtual int transposeKey() = 0;
    virtual void setTransposeKey (int key) = 0;
    /** The live sample pad bank as its record; loading one, and the default bank. */
    virtual juce::var padBankRecord() = 0;
    virtual void loadPadBank (const juce::var& record) = 0;
    virtual void resetPadBank() = 0;

    //==============================================================================
    // Window and toolbar

    virtual void repaintMixer() = 0;
    /** Shows the document's name and unsaved mark in the window title. */
    virtual void showDocumentTitle() = 0;
    virtual juce::ComboBox& sceneComboBox() = 0;
    virtual juce::Button& previousSceneButton() = 0;
    virtual juce::Button& nextSceneButton() = 0;
    virtual juce::Button& undoToolbarButton() = 0;
    virtual juce::Button& redoToolbarButton() = 0;
    /** Wall-clock milliseconds (since 1970) of the user's last input: a press of the main
        mouse button, the wheel, a key, a MIDI or learned control, a command. */
    virtual std::int64_t lastUserInputMillis() = 0;

    //==============================================================================
    /** A document file became the open one (until projects are read and written). */
    virtual void documentOpened (const juce::File& file) = 0;
};

} // namespace ondrel
