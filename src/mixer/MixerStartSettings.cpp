// The settings the mixer window reads while it is built, in the order it reads them.

#include "mixer/MainComponent.h"

#include "engine/BeatClock.h"
#include "engine/MidiRouter.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "mixer/learn/LearnedMaps.h"
#include "ui/MouseWheel.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{

void MainComponent::readFirstSettingsGroup()
{
    const auto s = settings();
    if (! s.isAvailable())
    {
        // The capture manager exists with or without settings; it keeps its defaults.
        appCapture = std::make_unique<AppCaptureManager> (engine.captureRings.data(), options.appCaptureBackend, clock);
        connectAppCaptureMessages();
        return;
    }

    setTempo (s.readRanged (SettingRanges::tempoBpm), false);
    beatClock::liveMode().store (s.readBool ("liveMode", false));
    beatClock::panLawDb().store ((float) s.readRanged (SettingRanges::panLawDb));
    beatClock::pdcEnabled().store (false);

    setDefaultStripWidth (s.readInt ("stripWidth", 100));

    defaultMasterOutput() = s.readInt ("defaultMasterOut", 10);
    applyDefaultMasterOutputToMasters();

    // Without stored names the buses keep the names the default channels gave them.
    if (const auto names = s.readText ("ioNames"); names.isNotEmpty())
        userPortNamesFromVar (names);
    namesFollowHardware() = s.readBool ("namesFollowHardware", true);

    appInputsFromVar (s.readText ("appInputs"));
    appCapture = std::make_unique<AppCaptureManager> (engine.captureRings.data(), options.appCaptureBackend, clock);
    appCapture->muteWhileCapturing = s.readBool ("appCaptureMute", true);

    setReverseWheelEnabled (s.readBool ("reverseWheel", false));

    retroRecord = s.readBool ("retroRecord", false);
    padsPinned = s.readBool ("padsPinned", false);
    padDockWidth = padDockRememberedWidth = (int) s.readRanged (SettingRanges::padDockWidth);
    padWindowScale = (float) s.readRanged (SettingRanges::padWinScale);
    recorderMaxMinutes = s.readInt ("recorderMaxMinutes", 0);

    // The source first, so that arming builds the ring for it.
    engine.retroRecorder.setSource (s.readInt ("retroSource", 0));
    engine.retroRecorder.setEnabled (retroRecord);

    const auto playerOutputs = parsePlayerOutIds (s.readText ("playerOutIds"));
    for (size_t i = 0; i < playerOutputs.size(); ++i)
        engine.playerOutIds[i].store (playerOutputs[i]);

    connectAppCaptureMessages();
    recentFiles.restoreFromString (s.readText ("recentFiles"));
}

void MainComponent::connectAppCaptureMessages()
{
    appCapture->onStartFailed = [safe = juce::Component::SafePointer<MainComponent> (this)] (const juce::String& text)
    {
        if (safe != nullptr)
            safe->showAppCaptureMessage (text);
    };
}

void MainComponent::readSecondSettingsGroup()
{
    const auto s = settings();
    if (! s.isAvailable())
        return;

    setClockPort (s.readText ("clockPort"), false);
    peakHoldSeconds().store ((int) s.readRanged (SettingRanges::peakHoldSec));
    readFaderCcMap (s.readText ("faderCcMap"));
    readFaderKeyMap (s.readText ("faderKeyMap"));

    addDisabledMidiPortsFromText (s.readText ("midiDisabledPorts"));
    cpuMeter.detailsShown = s.readBool ("cpuDetails", false);

    if (s.readText ("samplePads").isNotEmpty())
        engine.samplePads.fromVar (s.readJson ("samplePads"));

    // After the pads: a scene gets no default digit that a pad already plays on.
    giveSceneKeyDefaults (engine.samplePads);
}

} // namespace ondrel
