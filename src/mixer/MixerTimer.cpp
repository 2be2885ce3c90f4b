// The interface timer: every 33 ms it follows a new device block length, pushes the
// strips into the engine, lets the engine re-plan, polls learn and the toolbar's
// indicators, keeps the application captures and the MIDI routes up to date and saves the
// pad bank; every fifteenth tick it refreshes the glitch log, the CPU meter, the key
// display and the status text.

#include "mixer/MainComponent.h"

#include "engine/BeatClock.h"
#include "engine/RoutingIds.h"
#include "mixer/learn/LearnedMaps.h"
#include "plugins/HostedPluginEffect.h"
#include "strip/routing/ListRebuildQueue.h"

#include <cmath>

namespace ondrel
{
namespace
{
constexpr int pushMargin = 240;
constexpr std::uint32_t activityLitMs = 150;

/** The MIDI input of an insert that plays notes (a hosted instrument), else none. */
std::shared_ptr<juce::MidiMessageCollector> midiCollectorOf (InsertEffect* effect)
{
    if (auto* hosted = dynamic_cast<HostedPluginEffect*> (effect); hosted != nullptr && hosted->isInstrument())
        return hosted->midiCollector();

    return nullptr;
}
} // namespace

//==============================================================================
void MainComponent::timerCallback()
{
    const auto n = tickCount;

    syncTransposeLink();
    watchAudioDevice();

    // A device whose blocks took a new length (the sound server's buffer size): the engine
    // sizes its buffers for it aside and its audio thread swaps them in at its next block;
    // the strips' push then prepares their plug-ins for the new device block.
    if (engine.followDeviceBlock())
        updateDeviceStatus();

    pushStrips (n);
    engine.updateOrder();
    engine.updatePdc();
    pollMidiControls();
    autoScrollWhileDragging();

    const float tempo = beatClock::globalTempo().load();
    const bool automatic = beatClock::tempoSource().load() != 0;
    if (std::abs (tempo - shownTempo) > 0.049f || automatic != shownTempoAutomatic)
        updateTempoDisplay (tempo, automatic);

    updateSyncIndicator();
    updateTransportButtons();

    // An edit in a plug-in's own window is the user's hand on the program, though none of
    // its windows saw it: the undo check looks as often as while a fader moves.
    if (const auto edits = HostedPluginEffect::editsOfAllPlugins(); edits != seenPluginEdits)
    {
        seenPluginEdits = edits;
        userInputWatch.noteUserInput();
    }

    if (n % 3 == 0)
    {
        autoSnapshotTick();
        recoveryTick();
    }

    updateWindowTitle();

    if (n % 15 == 3)
        syncAppInputs();

    if (n % 15 == 7)
        midiRouter.setRoutes (buildMidiRoutes());

    const auto last = midiRouter.lastActivityTime();
    const std::uint32_t elapsed = last == 0 ? 0xffffffffu : clock.millisecondCounter() - last;
    midiActivityLabel.setColour (juce::Label::textColourId, juce::Colour (elapsed < activityLitMs ? 0xff40c040 : 0xff909098));

    engine.samplePads.releaseRetiredSamples();
    showPadFileNotices();

    if (padBankDirty && n % 30 == 5)
    {
        padBankDirty = false;
        savePadBank();
    }

    tickCount = n + 1;
    if (tickCount % 15 != 0)
        return;

    if (engine.history.count() != lastBlockRecordCount || engine.nonFiniteResetCount.load() != lastEffectResetCount)
        writeAudioDiagnostics();

    const auto load = (float) juce::jlimit (0.0, 1.0, deviceManager.getCpuUsage());
    const int xr = engine.overrunCount.load() + engine.lockMissCount.load();
    cpuMeter.setValues (load, xr);

    updateKeyDisplay();
    refreshStatusText();
    showAwaitedJackPrograms();
    midiDeviceListConnection.poll();
}

void MainComponent::pushStrips (int tick)
{
    const auto view = viewport.getViewArea();
    const juce::Rectangle<int> near (view.getX() - pushMargin, view.getY(),
                                     juce::jmax (0, view.getWidth() + 2 * pushMargin), juce::jmax (0, view.getHeight()));

    for (auto* strip : strips)
        if (tick % 2 == 0 || strip->isSelected() || (strip->isVisible() && strip->getBounds().intersects (near)))
            strip->pushToEngine();
}

void MainComponent::updateSyncIndicator()
{
    const auto& external = engine.externalClock;
    const bool timeCode = external.timeCode.load();

    if (syncIndicator.timeCode != timeCode)
    {
        syncIndicator.timeCode = timeCode;
        syncIndicator.repaint();
    }

    const double now = clock.millisecondCounterHiRes();
    const int state = ! external.enabled.load() ? 0 : (! external.isFresh (now) ? 1 : (external.isLocked (now) ? 3 : 2));

    if (syncIndicator.state != state)
    {
        syncIndicator.state = state;
        syncIndicator.repaint();
    }
}

//==============================================================================
std::set<AppHash> MainComponent::wantedApplicationIds() const
{
    std::set<AppHash> wanted;

    for (auto* strip : strips)
    {
        const auto key = (juce::int64) strip->inputBox.getSelectedId() - RoutingId::applicationBase;
        if (key >= 0 && key <= 0x0FFFFFFF)
            wanted.insert ((AppHash) key);

        // Empty entries (-1) and the pads and player markers name no application.
        for (auto entry : strip->extraAppHashes)
            if (entry > 0 && entry != EngineChannel::extraSourcePads && entry != EngineChannel::extraSourcePlayer)
                wanted.insert ((AppHash) entry);
    }

    return wanted;
}

void MainComponent::syncAppInputs()
{
    if (appCapture == nullptr || ! appCapture->syncCaptures (wantedApplicationIds()))
        return;

    if (auto* file = settingsFile())
    {
        file->setValue ("appInputs", appInputsToVar());
        saveSettingsIfNeeded (*file);
    }

    // The input lists offer the applications that play now.
    for (auto* strip : strips)
        queueListRebuild (*strip, false);
}

std::vector<MidiRoute> MainComponent::buildMidiRoutes()
{
    std::vector<MidiRoute> routes;

    for (auto* strip : strips)
    {
        if (strip->getType() != ChannelStrip::ChannelType::instrument || strip->midiPortName.isEmpty())
            continue;

        if (auto collector = midiCollectorOf (strip->insertEffects[0].get()))
        {
            MidiRoute route;
            route.device = strip->midiPortName;
            route.channel = juce::jlimit (0, 16, strip->midiChannelBox.getSelectedId() - 1);
            route.collector = std::move (collector);
            routes.push_back (std::move (route));
        }
    }

    auto& pads = engine.samplePads;
    MidiRoute padRoute;
    padRoute.device = pads.midiPort.isEmpty() ? juce::String ("*") : pads.midiPort;
    padRoute.channel = pads.midiChannel;
    padRoute.callback = [&pads] (const juce::MidiMessage& m) { pads.handleMidi (m); };
    routes.push_back (std::move (padRoute));

    MidiRoute learnRoute;
    learnRoute.device = "*";
    learnRoute.callback = [] (const juce::MidiMessage& m) { recordLearnMidi (m); };
    routes.push_back (std::move (learnRoute));

    if (auto& external = engine.externalClock; external.enabled.load())
    {
        MidiRoute clockRoute;
        clockRoute.device = external.port;
        clockRoute.callback = [&external, &c = clock] (const juce::MidiMessage& m)
        {
            external.handleMessage (m, c.millisecondCounterHiRes());
        };
        routes.push_back (std::move (clockRoute));
    }

    return routes;
}

void MainComponent::savePadBank()
{
    if (auto* file = settingsFile())
    {
        file->setValue ("samplePads", juce::JSON::toString (engine.samplePads.toVar(), true, 15));
        saveSettingsIfNeeded (*file);
    }
}

void MainComponent::saveLearnedMaps()
{
    if (auto* file = settingsFile())
    {
        file->setValue ("faderCcMap", writeFaderCcMap());
        file->setValue ("faderKeyMap", writeFaderKeyMap());
        saveSettingsIfNeeded (*file);
    }
}

} // namespace ondrel
