/*
 * Checks that an audio strip can take the sound of another application, first with a tone playing
 * and then with a sound server address where nothing answers. Both tests call the picker's onPick
 * directly, so no menu window is involved. The waits go through runInRealTimeUntil, which takes
 * the fake device, a condition and a limit in milliseconds. The captured audio is observed through
 * the ring that ringOf finds for the player.
 */
#include "AppCaptureMixerRig.h"

#include "engine/RoutingIds.h"
#include "strip/routing/AppCapturePicker.h"
#include "strip/routing/OutputPickerHolder.h"
#include "strip/routing/RoutingPickers.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST_F (AppCaptureMixerTest, AnAudioStripOnAPlayingApplicationMetersItsTone)
{
    TonePlayer tone (tones);
    auto mixer = std::make_unique<MainComponent> (capturingOptions());
    auto* device = fakeDeviceOf (*mixer);
    ASSERT_NE (device, nullptr);

    // The player has to be listed before it is picked, so this wait comes ahead of onPick.
    ASSERT_TRUE (runInRealTimeUntil (*device, [&] { return isListed (player); }, 3000));
    auto& strip = firstAudioStrip (*mixer);
    makeAppCapturePicker (strip)->onPick (appRowId ((int) player));
    EXPECT_EQ (strip.inputBox.getSelectedId(), (int) (RoutingId::applicationBase | player));

    ASSERT_TRUE (runInRealTimeUntil (*device, [&]
    {
        // There may be no ring yet while the capture is starting, so the null test comes before
        // the read of writeCount.
        const auto* ring = ringOf (*mixer, player);
        return ring != nullptr && ring->writeCount.load() > 4800;
    }, firstAudioMs));
    EXPECT_EQ (ringOf (*mixer, player)->writerRate.load(), 48000.0);

    // Within a second of the first audio the meter shows the tone after the strip's gain and pan.
    EXPECT_TRUE (runInRealTimeUntil (*device, [&] { return metersShowTheTone (strip); }, 1000))
        << strip.meterLevelL << " " << strip.meterLevelR << " expected " << expectedToneDb (strip)[0];

    // "appInputs" now remembers the application.
    EXPECT_TRUE (storedSettings()->getValue ("appInputs").contains ("\"Tone Player\""));
}

TEST_F (AppCaptureMixerTest, WithADeadServerTheMixerSaysSoOnceAndThePickerStillPicks)
{
    const juce::String saved (std::getenv ("PULSE_SERVER"));
    ::setenv ("PULSE_SERVER", ("unix:" + tones.getChildFile ("none").getFullPathName()).toRawUTF8(), 1);

    // A remembered application from an earlier run.
    writeSettings ({ { "appInputs", "{\"1\": {\"key\": \"pacat\", \"name\": \"Tone Player\"}}" } });
    auto mixer = std::make_unique<MainComponent> (capturingOptions());
    std::vector<juce::String> alerts;
    // The alert is recorded instead of shown. This is set after construction, so the list holds
    // what is reported from here on.
    mixer->showAlert = [&alerts] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
    { alerts.push_back (o.getTitle() + ": " + o.getMessage()); };
    auto* device = fakeDeviceOf (*mixer);
    ASSERT_NE (device, nullptr);

    // A strip that takes the remembered application: its picker names it and still picks.
    auto& strip = firstAudioStrip (*mixer);
    strip.setInputId ((int) (RoutingId::applicationBase | player));
    const auto rows = appCapturePickerItems (strip);
    EXPECT_TRUE (std::any_of (rows.begin(), rows.end(), [] (const PickerItem& r)
                              { return r.text == "Tone Player (not running)  (main)"; }));
    // The strip's input already holds the player, so this pick lands in the first extra slot,
    // whereas the first test's pick set inputBox.
    makeAppCapturePicker (strip)->onPick (samplePadsMarker);
    EXPECT_EQ (strip.extraAppHashes[0], samplePadsMarker);

    // With no condition given, the run lasts the whole 1500 ms, which leaves time for a repeated
    // alert to appear.
    runInRealTimeUntil (*device, {}, 1500);
    ::setenv ("PULSE_SERVER", saved.toRawUTF8(), 1);

    // Comparing the whole list checks the number of alerts as well as the text: a second one would
    // fail here.
    EXPECT_EQ (alerts, std::vector<juce::String> {
                           "Application audio: Application capture needs a PulseAudio or PipeWire sound server; none answered." });
    EXPECT_EQ (ringOf (*mixer, player), nullptr);
}

} // namespace
} // namespace ondrel::test
