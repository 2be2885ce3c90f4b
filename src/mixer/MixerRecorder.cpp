// The mixer's side of the recorder of the recent past and the player: the recorded
// source, folder, format and maximum time, switching recording on and off, saving a
// take on Stop, the transport buttons, and the recorder and Recording Setup windows.

#include "mixer/MainComponent.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "engine/PortNames.h"
#include "mixer/MixerAlerts.h"
#include "mixer/MixerWindows.h"
#include "pads/views/PadDialogs.h"
#include "pads/views/RecorderUi.h"
#include "pads/views/RecordingSetupWindow.h"
#include "pads/RetroTakes.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"

#include <thread>

namespace ondrel
{
namespace
{
// The limit itself still counts as low: 21474836479 free bytes stop a save, one byte more lets it
// go on.
constexpr juce::int64 lowDiskLimit = 21474836479; // 20 GiB - 1 byte
constexpr double snapshotSeconds = 300.0;

// Packs type and index into one number: type value 2 with index 4 gives 205. The added 1 keeps the
// first strip of type value 0 off code 0, which stands for Master. An index of 100 or more would
// run into the codes of the next type.
int sourceCodeOf (const ChannelStrip& strip)
{
    return (int) strip.getType() * 100 + strip.getIndex() + 1;
}
} // namespace

//==============================================================================
juce::File MainComponent::retroFolder()
{
    const auto stored = settings().readText ("retroFolder");
    // A stored path counts only when it is absolute; otherwise the default below the pads folder
    // is used. Whether the folder exists is not checked here, so the saving code creates it first.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored))
        return juce::File (stored);
    return padsRootFolder().getChildFile ("Recording").getChildFile ("Player");
}

bool MainComponent::isRetroAiff()
{
    // Only the exact text "aif" selects AIFF; a missing or different value means WAV.
    return settings().readText ("retroFormat", "wav") == "aif";
}

void MainComponent::setRetroFormat (bool aiff)
{
    settings().write ("retroFormat", aiff ? "aif" : "wav");
}

std::vector<RecordSource> MainComponent::recordableSources (bool withGroups) const
{
    std::vector<RecordSource> list;
    for (auto* strip : strips)
    {
        const auto type = strip->getType();
        // The master strip is left out because recorderSourceList and buildRetroSourceMenu add
        // Master themselves, with code 0.
        if (type != ChannelStrip::ChannelType::master && (withGroups || type != ChannelStrip::ChannelType::group))
            list.push_back ({ sourceCodeOf (*strip), stripNameOf ((int) type, strip->getIndex()), true });
    }
    // Buses 1 to 4 take the codes 5001 to 5004, apart from the strip codes as long as the type
    // values stay below 50.
    for (int bus = 1; bus <= 4; ++bus)
        list.push_back ({ 5000 + bus, busDisplayName (bus), true });
    return list;
}

std::vector<RecordSource> MainComponent::recorderSourceList() const
{
    auto list = recordableSources();
    list.insert (list.begin(), { 0, "Master", true });
    return list;
}

void MainComponent::setRetroSource (int code)
{
    // setSource rebuilds the ring only when the code changed.
    engine.retroRecorder.setSource (code);
    settings().write ("retroSource", code);
}

// Sets the lasting choice, kept in retroRecord and the settings. The buttons are updated last
// because they show the recorder's own state, not this flag.
void MainComponent::setRetroRecord (bool on)
{
    retroRecord = on;
    settings().write ("retroRecord", on);
    engine.retroRecorder.setEnabled (on);
    updateTransportButtons();
}

void MainComponent::setRecorderMaxMinutes (int minutes)
{
    // Negative values become 0, which means no limit; the stored and the announced value are the
    // corrected one.
    recorderMaxMinutes = juce::jmax (0, minutes);
    settings().write ("recorderMaxMinutes", recorderMaxMinutes);

    if (isScreenReaderActive())
        announce (recorderMaxMinutes == 0 ? juce::String ("Maximum record time: no limit")
                                          : translate ("Maximum record time {1} minutes",
                                                       juce::String (recorderMaxMinutes)));
}

// Leaves retroRecord alone, so that stopRetroRecording can tell a recording started for one take
// from one that is meant to stay on.
void MainComponent::startRetroRecording()
{
    engine.retroRecorder.setEnabled (true);
    updateTransportButtons();
}

void MainComponent::stopRetroRecording()
{
    // With retroRecord set, the end of a take must not end the recording of the recent past, so
    // the recorder stays on.
    if (! retroRecord)
        engine.retroRecorder.setEnabled (false);
    updateTransportButtons();
}

// Reads the states of recorder and player afresh and keeps none of its own, so it has to be called
// after each change to either.
void MainComponent::updateTransportButtons()
{
    const auto& player = engine.retroPlayer;
    const bool hasTake = player.take != nullptr;
    recordButton.setActive (engine.retroRecorder.isEnabled());
    playButton.setActive (player.playing.load() && hasTake);

    // The casts give the list one element type. Play, rewind and forward are usable only while the
    // player holds a take.
    for (auto* b : { static_cast<juce::Component*> (&playButton), static_cast<juce::Component*> (&rewindButton),
                     static_cast<juce::Component*> (&forwardButton) })
        if (b->isEnabled() != hasTake)
            b->setEnabled (hasTake);
}

//==============================================================================
juce::PopupMenu MainComponent::buildRetroSourceMenu (const std::vector<RecordSource>& sources)
{
    const auto current = engine.retroRecorder.source.load();
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("Recording source"));
    menu.addItem (300, translate ("Master"), true, current == 0);
    // Item ids run from 301 to 399: the source at position 0 gets 301, the one at position 98 gets
    // 399, and later ones are not shown. runRetroSourceChoice must use the same base and limit.
    for (size_t i = 0; i < sources.size() && i < 99; ++i)
        menu.addItem (301 + (int) i, sources[i].name, true, current == sources[i].code);
    return menu;
}

void MainComponent::runRetroSourceChoice (int itemId, const std::vector<RecordSource>& sources)
{
    if (itemId == 300)
        setRetroSource (0);
    else if (itemId > 300 && itemId - 301 < (int) std::min<size_t> (sources.size(), 99))
        setRetroSource (sources[(size_t) (itemId - 301)].code);
}

void MainComponent::showRetroSourceMenu()
{
    auto sources = recordableSources();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&recordButton)
                             .withTargetScreenArea (recordButton.getScreenBounds())
                             .withStandardItemHeight (beginBigMenu());
    // The callback keeps its own copy of the list, so the chosen id still points to the source
    // that was shown, even if the strips change while the menu is open. A result of 0 means the
    // menu was dismissed.
    buildRetroSourceMenu (sources).showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this),
                                                            sources] (int result)
                                                  {
                                                      if (safe != nullptr && result != 0)
                                                          safe->runRetroSourceChoice (result, sources);
                                                  });
}

void MainComponent::chooseRetroFolder()
{
    if (recorderDialogs == nullptr)
        recorderDialogs = PadDialogs::create (*this);

    PadDialogs::FileRequest request;
    request.title = translate ("Recording folder (Retrospective Record)");
    request.initial = retroFolder();
    request.mode = PadDialogs::FileRequest::Mode::chooseFolder;
    // The answer arrives only while the dialogs, and so the mixer, exist.
    recorderDialogs->chooseFile (request, [this] (const juce::File& folder) { retroFolderChosen (folder); });
}

void MainComponent::retroFolderChosen (const juce::File& folder)
{
    // An empty or missing folder leaves the stored one as it was.
    if (folder != juce::File() && folder.isDirectory())
        settings().write ("retroFolder", folder.getFullPathName());
}

//==============================================================================
juce::File MainComponent::nextRecordingFile (juce::Time when)
{
    const auto folder = retroFolder();
    folder.createDirectory();
    // Dots separate the time because a colon is not allowed in Windows file names. Two takes
    // within the same second would get the same name, so getNonexistentSibling adds a number in
    // brackets to the second.
    const auto name = "Recording " + when.formatted ("%Y-%m-%d %H.%M.%S") + (isRetroAiff() ? ".aif" : ".wav");
    return folder.getChildFile (name).getNonexistentSibling (true);
}

void MainComponent::retroStop()
{
    auto& player = engine.retroPlayer;
    // While a take plays, Stop ends only the playback; nothing is saved and the recorder runs on.
    if (player.isPlayingTake())
    {
        player.stop();
        updateTransportButtons();
        return;
    }

    auto& recorder = engine.retroRecorder;
    // Must come before the recorder is switched off below, since that empties the ring the take is
    // read from. At most the last 300 seconds are asked for.
    std::shared_ptr<const RetroRecorder::Take> take = recorder.snapshot (snapshotSeconds);

    // Takes under a quarter of a second are refused: at 48000 Hz that is fewer than 12000 samples.
    // The second test catches an empty take whose sample rate is 0, where the first would compare
    // 0 with 0 and let it pass.
    if (take->buffer.getNumSamples() < (int) (take->sampleRate * 0.25) || take->buffer.getNumSamples() == 0)
    {
        presentMessage (*this, juce::MessageBoxIconType::InfoIcon, translate ("Retrospective Record"),
                        recorder.isEnabled() ? translate ("Nothing has been recorded yet. Play something first.")
                                             : translate ("Recording is off. Press Rec first, then play something."));
        return;
    }

    const auto folder = retroFolder();
    folder.createDirectory();
    const auto freeBytes = freeBytesOnDisk ? freeBytesOnDisk (folder) : folder.getBytesFreeOnVolume();
    // JUCE gives 0 when it can't find out the free space, so 0 does not count as a full disk and
    // the save is tried.
    if (freeBytes >= 1 && freeBytes <= lowDiskLimit)
    {
        if (showAlert)
            presentMessage (*this, juce::MessageBoxIconType::WarningIcon, translate ("Recording disk"),
                            recordingDiskLowText (freeBytes));
        else
            showRecordingDiskAlert (recordingDiskLowText (freeBytes));
        // Returns before the recorder is switched off, so the ring keeps its sound and Stop can be
        // pressed again once there is room.
        return;
    }

    recorder.setEnabled (false); // rebuilds the ring, emptying it

    const auto file = nextRecordingFile (wallClock ? wallClock() : juce::Time::getCurrentTime());
    auto writer = takeWriter;
    if (! writer)
        writer = [] (const RetroRecorder::Take& t, const juce::File& f) { return writeTakeFile (t, f); };

    // Two counts with different ends: savesRunning falls in recordingSaved on the message thread,
    // savesWriting as soon as the writer returns. Both rise before the thread starts, so
    // endWithoutDisplay can't miss a save that has only just begun.
    ++savesRunning;
    ++*savesWriting;
    // The detached thread works on its own copies of take, file, writer and counter pointer and
    // never touches the mixer. The SafePointer is tested only on the message thread, where
    // components are deleted.
    std::thread ([safe = juce::Component::SafePointer<MainComponent> (this), take, file, writer, writing = savesWriting]
                 {
                     const auto error = writer (*take, file);
                     // Counted down before the message is posted: endWithoutDisplay waits for this
                     // count and must not depend on a message being delivered.
                     --*writing;
                     juce::MessageManager::callAsync ([safe, error, file]
                                                      {
                                                          if (safe != nullptr)
                                                              safe->recordingSaved (file, error);
                                                      });
                 })
        .detach();
}

void MainComponent::recordingSaved (const juce::File& file, const juce::String& error)
{
    --savesRunning;
    // retroStop switched the recorder off; it comes back on here, after a failed save too, if
    // retroRecord is still set. A recording started while the file was being written is left
    // running.
    if (retroRecord && ! engine.retroRecorder.isEnabled())
        engine.retroRecorder.setEnabled (true);
    updateTransportButtons();

    if (error.isNotEmpty())
    {
        presentMessage (*this, juce::MessageBoxIconType::WarningIcon, translate ("Retrospective Record"), error);
        return;
    }

    // The window must exist before its list can be refreshed with the new file.
    showRecorder();
    if (auto* window = dynamic_cast<RecorderUi::Window*> (recorderWindow.get()))
        window->content().refreshTakes (file);
}

//==============================================================================
void MainComponent::showRecorder()
{
    if (recorderWindow != nullptr)
    {
        recorderWindow->toFront (true);
        return;
    }

    // The callbacks hold a SafePointer, so each gives an empty answer or does nothing once the
    // mixer is gone.
    const auto safe = juce::Component::SafePointer<MainComponent> (this);
    RecorderUi::Host host;
    host.recorder = &engine.retroRecorder;
    host.player = &engine.retroPlayer;
    host.recordingFolder = [safe] { return safe != nullptr ? safe->retroFolder() : juce::File(); };
    host.sources = [safe] { return safe != nullptr ? safe->recorderSourceList() : std::vector<RecordSource> {}; };
    host.currentSource = [safe] { return safe != nullptr ? (int) safe->engine.retroRecorder.source.load() : 0; };
    host.setSource = [safe] (int code) { if (safe != nullptr) safe->setRetroSource (code); };
    host.beginTakeRecording = [safe] { if (safe != nullptr) safe->startRetroRecording(); };
    host.endTakeRecording = [safe] { if (safe != nullptr) safe->stopRetroRecording(); };
    host.showOutputMenu = [safe] (juce::Component& at)
    {
        if (safe == nullptr)
            return;
        safe->buildPlayerOutputMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&at).withStandardItemHeight (beginBigMenu()),
                                                     [safe] (int result)
                                                     {
                                                         if (safe != nullptr && result >= 700 && result <= 869)
                                                             safe->togglePlayerOutput (result);
                                                     });
    };
    // Minutes become seconds: 30 gives 1800.0, and 0 stays 0, no limit.
    host.maxTakeSeconds = [safe] { return safe != nullptr ? safe->recorderMaxMinutes * 60.0 : 0.0; };
    host.outputLabel = [safe] { return safe != nullptr ? safe->playerOutputSummary() : juce::String(); };

    auto window = std::make_unique<RecorderUi::Window> (std::move (host), this);
    if (freeBytesOnDisk)
        window->content().freeBytesOf = freeBytesOnDisk;
    window->onClose = [safe]
    {
        // The window is calling from its own onClose here; deleting it at once would destroy the
        // object whose code is still running, so the reset waits for a later message.
        juce::MessageManager::callAsync ([safe]
                                         {
                                             if (safe != nullptr)
                                                 safe->recorderWindow.reset();
                                         });
    };
    recorderWindow = std::move (window);
    recorderWindow->setVisible (true);
    recorderWindow->toFront (true);
}

void MainComponent::showRecordingSetup()
{
    if (recordingSetupWindow != nullptr)
    {
        // A window that is already there may show old values, as the source can also be changed
        // from the record button's menu.
        if (auto* window = dynamic_cast<RecordingSetupWindow*> (recordingSetupWindow.get()))
            window->content().refresh();
    }
    else
    {
        const auto safe = juce::Component::SafePointer<MainComponent> (this);
        RecordingSetupHost host;
        host.sources = [safe] { return safe != nullptr ? safe->recorderSourceList() : std::vector<RecordSource> {}; };
        host.source = [safe] { return safe != nullptr ? (int) safe->engine.retroRecorder.source.load() : 0; };
        host.setSource = [safe] (int code) { if (safe != nullptr) safe->setRetroSource (code); };
        host.isAiff = [safe] { return safe != nullptr && safe->isRetroAiff(); };
        host.setAiff = [safe] (bool aiff) { if (safe != nullptr) safe->setRetroFormat (aiff); };
        // Minutes, with 0 for no limit, as setRecorderMaxMinutes takes them.
        host.maxMinuteChoices = { 0, 30, 60, 120, 240 };
        host.maxMinutes = [safe] { return safe != nullptr ? safe->recorderMaxMinutes : 0; };
        host.setMaxMinutes = [safe] (int m) { if (safe != nullptr) safe->setRecorderMaxMinutes (m); };
        host.folder = [safe] { return safe != nullptr ? safe->retroFolder() : juce::File(); };
        host.chooseFolder = [safe] { if (safe != nullptr) safe->chooseRetroFolder(); };
        host.retroRecord = [safe] { return safe != nullptr && safe->retroRecord; };
        host.setRetroRecord = [safe] (bool on) { if (safe != nullptr) safe->setRetroRecord (on); };
        host.playerOutputMenu = [safe] { return safe != nullptr ? safe->buildPlayerOutputMenu() : juce::PopupMenu(); };
        host.playerOutputResult = [safe] (int id) { if (safe != nullptr) safe->togglePlayerOutput (id); };

        auto window = std::make_unique<RecordingSetupWindow> (std::move (host));
        // Centred only when it is made, so showing an existing window again does not move it.
        window->centreAroundComponent (this, window->getWidth(), window->getHeight());
        recordingSetupWindow = std::move (window);
    }

    recordingSetupWindow->setVisible (true);
    recordingSetupWindow->toFront (true);
}

} // namespace ondrel
