/*
 * Stands in for the mixer with plain records, so that document code can run and a test can look at
 * what it did. The document reaches strips only through opaque HostStrip pointers, which are the
 * addresses of the Strip records owned here. Retiring a strip only marks and queues it;
 * runRemovals() later erases those that were not kept in the meantime. Hardware, tempo, pads and
 * device state are plain members that a test sets beforehand and reads afterwards.
 */
#pragma once

#include "VarBuilders.h"
#include "plugins/PluginStatePool.h"
#include "project/MixerHost.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/**
    A mixer without a window for the document code: strips are small records whose
    entry is {"type", "index", "fader", "plugin"} (the plug-in state inline or as a pool
    handle, as the inline flag says) and "fxWin" when the strip remembers editor sizes, devices are a list the test sets, and every call
    the document makes is counted. Removal of faded strips runs when the test says so.
*/
class FakeMixerHost : public MixerHost
{
public:
    struct Strip
    {
        int type = 0;
        int index = 1;
        // Unique within one host: serials only counts up, so a strip made again with the same type
        // and index can be told from the earlier one.
        std::uint64_t serial = 0;
        double fader = 0.0;
        juce::String pluginState;
        juce::var editorSizes;   ///< "fxWin" when set
        bool leaving = false;
        bool visible = true;
        // Goes up on retiring and on keeping alike, which makes a removal queued before the latest
        // change out of date.
        int removalCount = 0;
        int reads = 0;
    };

    FakeMixerHost() { sceneBox.setName ("scenes"); }

    //==============================================================================
    Strip& addStrip (int type, int index, double fader = 0.0)
    {
        auto strip = std::make_unique<Strip>();
        strip->type = type;
        strip->index = index;
        strip->serial = ++serials;
        strip->fader = fader;
        strips.push_back (std::move (strip));
        // The reference stays good while the vector grows or is reordered, because the strip
        // itself lives on the heap; it ends when the strip is erased.
        return *strips.back();
    }

    Strip* find (int type, int index)
    {
        // Strips that are leaving are found too, and with duplicates the first in mixer order
        // wins.
        for (auto& s : strips)
            if (s->type == type && s->index == index)
                return s.get();
        return nullptr;
    }

    // The two casts undo each other. Only a pointer that came from handle() may be passed in here.
    static Strip* of (HostStrip* s) { return reinterpret_cast<Strip*> (s); }
    static HostStrip* handle (Strip* s) { return reinterpret_cast<HostStrip*> (s); }

    /** Removes every retired strip that is still marked as the retirement left it. */
    void runRemovals()
    {
        // Example: a strip is retired (count 1), kept (2) and retired again (3). The queue holds
        // counts 1 and 3, and only the second matches and erases. A strip kept last has leaving
        // false and stays.
        for (const auto& [strip, count] : retired)
        {
            // The pointer is looked up by address before it is used, since the strip may have been
            // deleted since it was queued. The init capture is there because C++17 lambdas cannot
            // capture a structured binding.
            const auto it = std::find_if (strips.begin(), strips.end(), [s = strip] (const auto& p) { return p.get() == s; });
            if (it != strips.end() && (*it)->leaving && (*it)->removalCount == count)
                strips.erase (it);
        }
        retired.clear();
    }

    static juce::var entry (int type, int index, double fader = 0.0)
    {
        // The var takes a counted reference to the object, so nothing has to delete it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("type", type);
        object->setProperty ("index", index);
        object->setProperty ("fader", fader);
        object->setProperty ("plugin", "");
        return juce::var (object);
    }

    static juce::var stateOf (std::initializer_list<juce::var> entries)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("strips", juce::Array<juce::var> (entries));
        return juce::var (object);
    }

    //==============================================================================
    std::vector<HostStrip*> liveStrips() override
    {
        // Strips that are leaving are included until they are really erased; stripIsLeaving()
        // tells them apart.
        std::vector<HostStrip*> list;
        for (auto& s : strips)
            list.push_back (handle (s.get()));
        return list;
    }
    bool stripIsLeaving (HostStrip* s) override { return of (s)->leaving; }
    int stripType (HostStrip* s) override { return of (s)->type; }
    int stripIndex (HostStrip* s) override { return of (s)->index; }
    std::uint64_t stripSerial (HostStrip* s) override { return of (s)->serial; }

    juce::var entryOfStrip (HostStrip* s) override
    {
        const auto* strip = of (s);
        auto value = entry (strip->type, strip->index, strip->fader);
        // An empty state stays empty in both modes, so nothing is put in the pool for it.
        const auto plugin = strip->pluginState.isEmpty() ? juce::String()
                            : inlineState              ? strip->pluginState
                                                       : storePluginState (strip->pluginState);
        value.getDynamicObject()->setProperty ("plugin", plugin);
        if (! strip->editorSizes.isVoid())
            value.getDynamicObject()->setProperty ("fxWin", strip->editorSizes);
        return value;
    }
    void loadEntryIntoStrip (HostStrip* s, const juce::var& value) override
    {
        ++of (s)->reads;
        of (s)->fader = value["fader"];
        // Keeps the batch depth and inline flag as they were during the latest load, so a test can
        // still check them after the document has closed the batch or reset the flag.
        batchDepthAtReads = batchDepth;
        inlineAtReads = inlineState;
    }
    bool entryStripRef (const juce::var& value, int& type, int& index) override
    {
        if (! value.isObject())
            return false;
        // The defaults make a missing field fail the check: without "index" it becomes 0, which is
        // below 1. Type and index are written even when the answer is false, but not for a value
        // that is no object.
        type = value.getProperty ("type", -1);
        index = value.getProperty ("index", 0);
        return type >= 0 && type <= 4 && index >= 1;
    }
    juce::var channelGroupsOf (const std::vector<HostStrip*>& list) override
    {
        groupsAskedFor = (int) list.size();
        return juce::Array<juce::var>();
    }
    void loadChannelGroups (const juce::var&) override { ++groupLoads; }
    void deselectAllStrips() override { ++deselects; }
    void keepStrip (HostStrip* s) override
    {
        of (s)->visible = true;
        of (s)->leaving = false;
        // Makes the removals already queued for this strip fail their count check in
        // runRemovals().
        ++of (s)->removalCount;
    }
    HostStrip* makeStrip (int type, int index) override
    {
        ++made;
        return handle (&addStrip (type, index));
    }
    void retireStrips (const std::vector<HostStrip*>& list) override
    {
        for (auto* s : list)
        {
            // The strip stays in the list, hidden and marked, and the queue remembers the count
            // after this retirement.
            of (s)->leaving = true;
            of (s)->visible = false;
            retired.push_back ({ of (s), ++of (s)->removalCount });
        }
    }
    void placeStrip (HostStrip* s, int position) override
    {
        // The strip must be in the list. The position counts in the list without it: from A B C,
        // moving A to 1 gives B A C, and moving it to 9 is cut to 2 and gives B C A.
        const auto it = std::find_if (strips.begin(), strips.end(), [&] (const auto& p) { return p.get() == of (s); });
        auto owned = std::move (*it);
        strips.erase (it);
        strips.insert (strips.begin() + std::min (position, (int) strips.size()), std::move (owned));
    }
    void relayoutStrips() override { ++layouts; }
    void refreshRowsAndRouting (HostStrip* s) override
    {
        ++rowRefreshes;
        rowRefreshStrip = of (s);
    }
    // The queue of retired strips is left alone, as runRemovals() looks each pointer up before
    // using it.
    void deleteAllStripsNow() override { strips.clear(); }
    void makeDefaultChannels() override
    {
        // Adds ten strips in this order, after any that already exist.
        for (int i = 1; i <= 5; ++i)
            addStrip (0, i);
        for (int i = 1; i <= 4; ++i)
            addStrip (2, i);
        addStrip (4, 1);
    }
    bool pluginStateInline() override { return inlineState; }
    void setPluginStateInline (bool state) override { inlineState = state; }
    void openRoutingBatch() override { ++batchDepth; }
    void closeRoutingBatch() override { --batchDepth; }

    //==============================================================================
    HardwareSetup runningHardware() override { return running; }
    HardwareSetup presentHardware (const HardwareSetup& setup, juce::StringArray* missing) override
    {
        // Keeps the requested order but copies each device as it is in present, matched by name
        // alone. The caller may pass null when it doesn't need the missing names.
        HardwareSetup result;
        for (const auto& device : setup.devices)
        {
            const auto it = std::find_if (present.begin(), present.end(), [&] (const auto& d) { return d.name == device.name; });
            if (it != present.end())
                result.devices.push_back (*it);
            else if (missing != nullptr)
                missing->add (device.name);
        }
        // Example: A and B are wanted with B as master, but only A is present. The result holds A
        // with master A, and B is reported missing. With no device left the master is empty.
        result.master = result.deviceNames().contains (setup.master) ? setup.master
                        : result.devices.empty()                     ? juce::String()
                                                                     : result.devices.front().name;
        return result;
    }
    bool openHardware (const HardwareSetup& setup) override
    {
        opened.push_back (setup);
        running = setup;
        return true;
    }
    void tellMissingDevices (const juce::StringArray& names) override { missingReported.addArray (names); }
    void moveStripPorts (const HardwareSetup& from, const HardwareSetup& to, bool names) override
    {
        portMoves.push_back ({ from, to });
        portMovesWithNames = names;
    }
    std::unique_ptr<juce::XmlElement> savedDeviceState() override
    {
        // Hands out a copy because the caller owns what it gets, while the host keeps its own
        // state for the next call.
        return deviceState == nullptr ? nullptr : std::make_unique<juce::XmlElement> (*deviceState);
    }
    double deviceSetupSampleRate() override { return sampleRate; }
    int deviceSetupBufferSize() override { return bufferSize; }
    void chooseDeviceRateAndBuffer (double rate, int buffer) override { chosen.push_back ({ rate, buffer }); }
    void restoreDeviceState (const juce::XmlElement& state) override
    {
        ++restores;
        deviceState = std::make_unique<juce::XmlElement> (state);
    }

    //==============================================================================
    juce::String portNamesText() override { return portNames; }
    void loadPortNames (const juce::String& text) override
    {
        portNames = text;
        ++portNameLoads;
    }
    double manualTempo() override { return tempo; }
    void setManualTempo (double bpm) override
    {
        tempo = bpm;
        // Differs from the initial -1, so a test can tell that a tempo was set even if the value
        // is still 120.
        tempoSource = 0;
    }
    bool duckingOn() override { return ducking; }
    void setDuckingOn (bool on) override { ducking = on; }
    int transposeKey() override { return key; }
    void setTransposeKey (int k) override
    {
        key = k;
        ++keySets;
    }
    juce::var padBankRecord() override { return pads; }
    void loadPadBank (const juce::var& record) override
    {
        pads = record;
        ++padLoads;
    }
    // Leaves a void value, not the record the host starts with.
    void resetPadBank() override { pads = juce::var(); }

    void repaintMixer() override { ++repaints; }
    void showDocumentTitle() override { ++titles; }
    juce::ComboBox& sceneComboBox() override { return sceneBox; }
    juce::Button& previousSceneButton() override { return previousButton; }
    juce::Button& nextSceneButton() override { return nextButton; }
    juce::Button& undoToolbarButton() override { return undoButton; }
    juce::Button& redoToolbarButton() override { return redoButton; }
    std::int64_t lastUserInputMillis() override { return userInput; }
    void documentOpened (const juce::File& file) override { openedFile = file; }

    //==============================================================================
    std::vector<std::unique_ptr<Strip>> strips;
    // Plain pointers that own nothing, each with the strip's removalCount at the time it was
    // retired.
    std::vector<std::pair<Strip*, int>> retired;
    std::uint64_t serials = 0;
    bool inlineState = true;
    // A depth at reads of -1 means that no entry was loaded yet; 0 means one was loaded outside a
    // batch.
    int batchDepth = 0, batchDepthAtReads = -1;
    bool inlineAtReads = true;
    // groupsAskedFor starts at -1 to tell "never asked" from "asked with an empty list".
    int groupsAskedFor = -1, groupLoads = 0, deselects = 0, made = 0, layouts = 0, rowRefreshes = 0;
    Strip* rowRefreshStrip = nullptr;

    HardwareSetup running;
    // Empty at first, so presentHardware() finds every device missing until the test fills it.
    std::vector<HardwareSetup::Device> present;
    std::vector<HardwareSetup> opened;
    juce::StringArray missingReported;
    std::vector<std::pair<HardwareSetup, HardwareSetup>> portMoves;
    bool portMovesWithNames = false;
    std::unique_ptr<juce::XmlElement> deviceState;
    double sampleRate = 48000.0;
    int bufferSize = 512;
    std::vector<std::pair<double, int>> chosen;
    int restores = 0;

    juce::String portNames { "{}" };
    int portNameLoads = 0;
    double tempo = 120.0;
    int tempoSource = -1;
    bool ducking = false;
    int key = 0, keySets = 0;
    juce::var pads { juce::JSON::parse ("{\"midiPort\": \"*\"}") };
    int padLoads = 0;

    int repaints = 0, titles = 0;
    // The box and buttons are handed out by reference, so the host must outlive whatever uses
    // them.
    juce::ComboBox sceneBox;
    juce::TextButton previousButton, nextButton, undoButton, redoButton;
    std::int64_t userInput = 0;
    juce::File openedFile;
};

/** The names of a dictionary's properties, in their order. */
} // namespace ondrel::test
