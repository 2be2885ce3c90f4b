/*
 * Stores settings as text, loads them and checks the values that come out, above all for text that
 * is out of range, malformed or missing. The tests either wrap the stored file in a MixerSettings
 * and call its readers, or build a whole mixer without a device and look at what loading left
 * behind. In both cases writeSettings has to run first, because the file is opened or the mixer
 * built from what is stored by then. Part of the loaded state is read through free functions such
 * as beatClock::globalTempo() and learnedKeys() rather than through the mixer.
 */
#include "MixerTestRig.h"

#include "engine/BeatClock.h"
#include "engine/MidiRouter.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/AppCaptureManager.h"
#include "mixer/learn/LearnedMaps.h"
#include "mixer/MixerSettings.h"
#include "ui/MouseWheel.h"
#include "ui/OndrelLookAndFeel.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;

//==============================================================================
struct RangedRow
{
    // Held by address, so the setting has to outlive the parameter list.
    const RangedSetting* setting;
    const char* stored;   // nullptr: the key is missing
    double expected;
};

// WithParamInterface adds only the parameter, since MixerTest already supplies the test fixture.
class RangedSettingReading : public MixerTest, public ::testing::WithParamInterface<RangedRow> {};

TEST_P (RangedSettingReading, ClampsWhatItReadsAndNeverWritesItBack)
{
    const auto& row = GetParam();
    if (row.stored != nullptr)
        writeSettings ({ { row.setting->key, row.stored } });

    // MixerSettings gets a raw pointer, so this owner has to stay alive as long as the settings
    // object is used.
    auto file = storedSettings();
    const MixerSettings settings (file.get());
    EXPECT_DOUBLE_EQ (settings.readRanged (*row.setting), row.expected) << row.setting->key << " = " << (row.stored ? row.stored : "(missing)");
    // Reading a missing key must hand out the default without creating the key. This looks only at
    // whether the key exists, not at its text.
    EXPECT_EQ (file->containsKey (row.setting->key), row.stored != nullptr);
}

// Unreadable text and a missing key differ: "abc" gives padDockWidth its lower limit of 140, while
// no key gives the default 260. The huge exponents guard against overflow while parsing. In
// "1e4294967296" the exponent is 2 to the power 32, which would wrap to 0 in 32 bits and read as
// 1, a value inside the range that clamping would let through; the row demands the upper limit
// 2.4.
INSTANTIATE_TEST_SUITE_P (Register, RangedSettingReading, ::testing::Values (
    RangedRow { &SettingRanges::padDockWidth, "50", 140 },
    RangedRow { &SettingRanges::padDockWidth, "521", 520 },
    RangedRow { &SettingRanges::padDockWidth, "900", 520 },
    RangedRow { &SettingRanges::padDockWidth, "abc", 140 },
    RangedRow { &SettingRanges::padDockWidth, nullptr, 260 },
    RangedRow { &SettingRanges::padWinScale, "0.1", 0.5 },
    RangedRow { &SettingRanges::padWinScale, "0.49", 0.5 },
    RangedRow { &SettingRanges::padWinScale, "2.5", 2.4 },
    RangedRow { &SettingRanges::padWinScale, "3", 2.4 },
    RangedRow { &SettingRanges::padWinScale, "1.25", 1.25 },
    RangedRow { &SettingRanges::panLawDb, "-7", -6 },
    RangedRow { &SettingRanges::panLawDb, "-2", -3 },
    RangedRow { &SettingRanges::panLawDb, "-4.5", -4.5 },
    RangedRow { &SettingRanges::panLawDb, nullptr, -3 },
    RangedRow { &SettingRanges::menuStyle, "5", 2 },
    RangedRow { &SettingRanges::menuStyle, "abc", 0 },
    RangedRow { &SettingRanges::menuStyle, nullptr, 2 },
    RangedRow { &SettingRanges::tempoBpm, "400", 300 },
    RangedRow { &SettingRanges::tempoBpm, "0", 30 },
    RangedRow { &SettingRanges::tempoBpm, "nan", 30 },
    RangedRow { &SettingRanges::tempoBpm, "95.5", 95.5 },
    RangedRow { &SettingRanges::tempoBpm, "1e99999999999", 300 },
    RangedRow { &SettingRanges::padWinScale, "9e-99999999999", 0.5 },
    RangedRow { &SettingRanges::padWinScale, "1e4294967296", 2.4 },
    RangedRow { &SettingRanges::peakHoldSec, "1000000", 60 },
    RangedRow { &SettingRanges::peakHoldSec, "-3", 0 },
    RangedRow { &SettingRanges::peakHoldSec, "12", 12 }));

//==============================================================================
TEST (PlayerOutIds, KeepTheFirstEightValidIdsInOrder)
{
    struct Row { const char* text; std::array<int, 8> expected; };
    // Refused entries leave no gap: in "3,x,0,5" both x and 0 are dropped and 5 moves up to the
    // second place. Zero therefore marks an unused place in the result. Leading digits are enough,
    // so "12abc" counts as 12, and a number too large for an int stops at 2147483647 instead of
    // wrapping.
    const Row rows[] = {
        { "3,x,0,5", { 3, 5, 0, 0, 0, 0, 0, 0 } },
        { "1,2,3,4,5,6,7,8,9,10", { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { " 7, -2,+4,12abc,", { 7, 4, 12, 0, 0, 0, 0, 0 } },
        { "", { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "99999999999999,6", { 2147483647, 6, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (parsePlayerOutIds (row.text), row.expected) << row.text;
}

TEST (MixerSettings, WithoutAFileEveryReaderGivesItsDefaultAndWritersDoNothing)
{
    const MixerSettings none (nullptr);
    EXPECT_FALSE (none.isAvailable());
    EXPECT_EQ (none.readInt ("k", 7), 7);
    EXPECT_TRUE (none.readBool ("k", true));
    EXPECT_EQ (none.readText ("k", "x"), "x");
    EXPECT_EQ (none.readXml ("k"), nullptr);
    EXPECT_DOUBLE_EQ (none.readRanged (SettingRanges::padWinScale), 1.0);
    // Nothing to compare afterwards: the check is that writing with a null file returns normally.
    none.write ("k", 1);
}

TEST_F (MixerTest, StoredXmlAndJsonAreReadOnlyWhenTheyParse)
{
    // (A value the XML front door refuses never gets this far: the settings file holding
    // it is not read at all.)
    writeSettings ({ { "good", "<DEVICESETUP deviceType=\"Fake\"/>" }, { "notXml", "hello" },
                     { "json", "{\"a\": 1}" }, { "badJson", "{\"a\": " } });

    auto file = storedSettings();
    const MixerSettings settings (file.get());
    // ASSERT rather than EXPECT, because the next line dereferences the result of the same read
    // and a null there would end the whole run.
    ASSERT_NE (settings.readXml ("good"), nullptr);
    EXPECT_EQ (settings.readXml ("good")->getStringAttribute ("deviceType"), "Fake");
    EXPECT_EQ (settings.readXml ("notXml"), nullptr);
    EXPECT_EQ (settings.readXml ("missing"), nullptr);
    EXPECT_EQ ((int) settings.readJson ("json")["a"], 1);
    // Broken JSON and a missing key both come back as a void var, so a caller cannot tell them
    // apart by the result.
    EXPECT_TRUE (settings.readJson ("badJson").isVoid());
    EXPECT_TRUE (settings.readJson ("missing").isVoid());
}

//==============================================================================
TEST_F (MixerTest, TheFirstGroupReachesTheEngineAndTheMixer)
{
    // Several values lie outside their limits on purpose, to show that the mixer gets the clamped
    // ones: tempo 400 becomes 300, pan law -7 becomes -6, strip width 300 becomes 180 and pad
    // window scale 3 becomes 2.4.
    writeSettings ({ { "tempoBpm", "400" }, { "liveMode", "1" }, { "panLawDb", "-7" }, { "stripWidth", "300" },
                     { "defaultMasterOut", "11" }, { "ioNames", "{\"b:2\": \"Music\"}" }, { "namesFollowHardware", "0" },
                     { "appInputs", "{\"1\": {\"key\": \"player.exe\", \"name\": \"Player\"}}" }, { "appCaptureMute", "0" },
                     { "reverseWheel", "1" }, { "padsPinned", "1" }, { "padDockWidth", "50" }, { "padWinScale", "3" },
                     { "recorderMaxMinutes", "12" }, { "playerOutIds", "3,x,0,5" }, { "menuStyle", "5" } });

    auto mixer = makeMixerWithoutDevice();

    EXPECT_DOUBLE_EQ (mixer->mixerTempoBpm, 300.0);
    EXPECT_FLOAT_EQ (beatClock::globalTempo().load(), 300.0f);
    EXPECT_TRUE (beatClock::liveMode().load());
    EXPECT_FLOAT_EQ (beatClock::panLawDb().load(), -6.0f);
    EXPECT_FALSE (beatClock::pdcEnabled().load());
    EXPECT_EQ (defaultStripWidth(), 180);
    EXPECT_EQ (defaultMasterOutput(), 11);
    EXPECT_EQ (userPortName (IoNames::bus, 2), "Music");
    EXPECT_FALSE (namesFollowHardware());
    // The map is keyed by the hash of the app's key text, not by the "1" it is stored under.
    EXPECT_EQ (appNameMap().at (appHashOf ("player.exe")).name, "Player");
    EXPECT_FALSE (mixer->appCapture->muteWhileCapturing);
    EXPECT_TRUE (reverseWheelEnabled());
    EXPECT_TRUE (mixer->padsPinned);
    EXPECT_EQ (mixer->padDockWidth, 140);
    // The remembered width must start from the clamped 140 as well, not from the stored 50.
    EXPECT_EQ (mixer->padDockRememberedWidth, 140);
    EXPECT_FLOAT_EQ (mixer->padWindowScale, 2.4f);
    EXPECT_EQ (mixer->recorderMaxMinutes, 12);
    EXPECT_EQ (menuStyle(), 2);

    const std::array<int, 8> outputs { 3, 5, 0, 0, 0, 0, 0, 0 };
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ (mixer->engine.playerOutIds[i].load(), outputs[i]);
    // The engine keeps eight fixed places padded with 0, while this list leaves the unused ones
    // out.
    EXPECT_EQ (mixer->engine.playerOutputIds(), (std::vector<int> { 3, 5 }));

    // Readers never write back what they clamped.
    mixer.reset();
    // Looked up after the mixer is destroyed, so a write made during its shutdown would be caught
    // too.
    EXPECT_EQ (storedSettings()->getValue ("tempoBpm"), "400");
    EXPECT_EQ (storedSettings()->getValue ("padDockWidth"), "50");
}

TEST_F (MixerTest, ArmingTheRecorderBuildsItForTheStoredSource)
{
    writeSettings ({ { "retroRecord", "1" }, { "retroSource", "2" } });
    auto mixer = makeMixerWithoutDevice();

    EXPECT_TRUE (mixer->retroRecord);
    EXPECT_EQ (mixer->engine.retroRecorder.source.load(), 2);
    EXPECT_TRUE (mixer->engine.retroRecorder.isEnabled());
    // Arming from stored settings must also leave a ring in place, not just set the enabled state.
    EXPECT_NE (mixer->engine.retroRecorder.ring.load(), nullptr);
    EXPECT_TRUE (mixer->recordButton.active);
}

TEST_F (MixerTest, TheSecondGroupReadsTheClockPeakHoldMapsPortsAndPads)
{
    // Three entries need converting on load. The learned key "2:0" has no control name and becomes
    // "2:0/fader", the slot 300 is limited to 255, and the blank line between the two port names
    // yields no port.
    writeSettings ({ { "clockPort", "mtc:*" }, { "peakHoldSec", "1000000" }, { "faderCcMap", "{\"2:0\": 7, \"0:1/mute\": 300}" },
                     { "midiDisabledPorts", "Port B\n\nPort A" }, { "cpuDetails", "1" },
                     { "samplePads", "{\"midiPort\": \"hw:3\", \"midiChannel\": 4, \"pads\": [{\"key\": 71, \"keyV2\": true, \"gain\": -6.0}]}" },
                     { "focusZoomWidth", "90" }, { "fxWindowsOnTop", "0" }, { "fxChainHorizontal", "0" } });

    auto mixer = makeMixerWithoutDevice();

    EXPECT_TRUE (mixer->engine.externalClock.timeCode.load());
    EXPECT_EQ (peakHoldSeconds().load(), 60);
    EXPECT_EQ (learnedMidiSlots(), (std::map<juce::String, int> { { "2:0/fader", 7 }, { "0:1/mute", 255 } }));
    EXPECT_EQ (disabledMidiPorts(), (std::set<juce::String> { "Port A", "Port B" }));
    EXPECT_TRUE (mixer->cpuMeter.detailsShown);
    EXPECT_EQ (mixer->engine.samplePads.midiPort, "hw:3");
    EXPECT_EQ (mixer->engine.samplePads.midiChannel, 4);
    // With keyV2 set, the stored 71 is taken as a character code, which is 'G'.
    EXPECT_EQ (mixer->engine.samplePads.pads[0].key, 'G');
    EXPECT_FLOAT_EQ (mixer->engine.samplePads.pads[0].gainDb, -6.0f);
    EXPECT_EQ (mixer->focusZoomWidth, 90);
    EXPECT_FALSE (fxWindowsOnTop());
    EXPECT_FALSE (fxChainHorizontal());
    // Completing "2:0" and limiting 300 while loading must not count as a change to the learned
    // maps.
    EXPECT_FALSE (learnMapsDirty().load());
}

//==============================================================================
struct SceneKeysRow
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits only.
    const char* name;
    std::map<juce::String, juce::String> settings;
    std::map<int, juce::String> expected;   // scene number -> key; scenes not listed get none
};

class DefaultSceneKeys : public MixerTest, public ::testing::WithParamInterface<SceneKeysRow> {};

TEST_P (DefaultSceneKeys, GoToTheDigitsNothingElseHolds)
{
    writeSettings (GetParam().settings);
    auto mixer = makeMixerWithoutDevice();

    for (int n = 1; n <= 10; ++n)
    {
        const auto path = "app/scene" + juce::String (n);
        const auto found = learnedKeys().find (path);
        const auto expected = GetParam().expected.find (n);
        if (expected == GetParam().expected.end())
        {
            // A scene whose digit is taken must have no entry at all; an entry with an empty key
            // would fail here.
            EXPECT_TRUE (found == learnedKeys().end()) << path;
        }
        else
        {
            // The end check comes first, so a missing entry fails the test instead of being
            // dereferenced.
            EXPECT_TRUE (found != learnedKeys().end() && found->second == expected->second) << path;
        }
    }
}

// Builds the samplePads JSON with one pad per character, stored by character code: "12" gives pads
// with the keys 49 and 50. An empty string gives an empty pad list.
juce::String padsHolding (const char* keys)
{
    juce::StringArray padTexts;
    for (int i = 0; keys[i] != 0; ++i)
        padTexts.add ("{\"key\": " + juce::String ((int) keys[i]) + ", \"keyV2\": true}");
    return "{\"pads\": [" + padTexts.joinIntoString (", ") + "]}";
}

// A scene whose own digit is taken goes without a key and is not moved to a free one. In
// StoredKeyWins scene 3 holds "7", so scene 7 gets nothing although "3" is now free. Pads on 1 to
// 4 likewise leave scenes 1 to 4 without keys. Scene 10 uses the digit "0".
INSTANTIATE_TEST_SUITE_P (Mixer, DefaultSceneKeys, ::testing::Values (
    SceneKeysRow { "NoStoredKeys", { { "helpLang", "en" } },
                   { { 1, "1" }, { 2, "2" }, { 3, "3" }, { 4, "4" }, { 5, "5" }, { 6, "6" }, { 7, "7" }, { 8, "8" }, { 9, "9" }, { 10, "0" } } },
    SceneKeysRow { "StoredKeyWins", { { "faderKeyMap", "{\"app/scene3\": \"7\"}" } },
                   { { 1, "1" }, { 2, "2" }, { 3, "7" }, { 4, "4" }, { 5, "5" }, { 6, "6" }, { 8, "8" }, { 9, "9" }, { 10, "0" } } },
    SceneKeysRow { "DigitLearnedForAFader", { { "faderKeyMap", "{\"0:1/fader\": \"1\"}" } },
                   { { 2, "2" }, { 3, "3" }, { 4, "4" }, { 5, "5" }, { 6, "6" }, { 7, "7" }, { 8, "8" }, { 9, "9" }, { 10, "0" } } },
    SceneKeysRow { "PadsOnTheDigits", { { "samplePads", padsHolding ("1234QWERASDFZXCV") } },
                   { { 5, "5" }, { 6, "6" }, { 7, "7" }, { 8, "8" }, { 9, "9" }, { 10, "0" } } }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
