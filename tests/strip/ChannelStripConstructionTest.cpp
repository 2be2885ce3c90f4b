/*
 * Pins down what a channel strip looks like straight after it is made: names, colours, ranges,
 * menu entries, learn names, accessibility proxies and its link to the engine. StripArea makes the
 * strips, and the tests read their members directly. Two pieces of global state, the current
 * engine and the interface language, are read while a strip is built, so the tests that change
 * them do so before making one and put them back at the end.
 */
#include "StripTestSupport.h"

#include "core/Translation.h"
#include "engine/AudioEngine.h"
#include "strip/widgets/PresetPartsChooser.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

TEST (ChannelStripConstructionTest, ANewAudioStripHasItsDefaults)
{
    StripArea area;
    auto& s = area.add (Type::audio, 3);

    EXPECT_EQ (s.channelName, "Audio 3");
    EXPECT_EQ (s.colour, juce::Colour (0xff4a6488));
    EXPECT_EQ (s.icon, 0);
    EXPECT_EQ (s.inputBox.getSelectedId(), 17);
    EXPECT_EQ (s.outputBox.getSelectedId(), 1);
    EXPECT_NE (s.getCachedComponentImage(), nullptr);
    EXPECT_TRUE ((bool) s.getProperties()["channelStrip"]);

    EXPECT_DOUBLE_EQ (s.fader.getMinimum(), -60.0);
    EXPECT_DOUBLE_EQ (s.fader.getMaximum(), 6.0);
    EXPECT_DOUBLE_EQ (s.fader.getInterval(), 0.1);
    EXPECT_DOUBLE_EQ (s.fader.getValue(), 0.0);
    EXPECT_EQ (s.fader.getTextBoxPosition(), juce::Slider::NoTextBox);

    EXPECT_FLOAT_EQ (s.gainKnob.getMinimum(), -24.0f);
    EXPECT_FLOAT_EQ (s.gainKnob.getMaximum(), 6.0f);
    EXPECT_FLOAT_EQ (s.gainKnob.getDefault(), 0.0f);
    EXPECT_FLOAT_EQ (s.gainKnob.getValue(), 0.0f);

    // Sends start at the bottom of their range, unlike the fader and the gain knob, which start at
    // 0.
    for (auto& knob : s.sendKnobs)
    {
        EXPECT_FLOAT_EQ (knob.getMinimum(), -60.0f);
        EXPECT_FLOAT_EQ (knob.getMaximum(), 12.0f);
        EXPECT_FLOAT_EQ (knob.getValue(), -60.0f);
        EXPECT_TRUE (knob.ctrlClickEnabled);
        EXPECT_FALSE (knob.wheelNeedsAlt);
    }

    EXPECT_EQ (s.peakLabel.getText(), "-1.2");
    EXPECT_EQ (s.latencyLabel.getText(), "0.0 ms");
    EXPECT_FALSE (takesClicks (s.latencyLabel));
    EXPECT_FLOAT_EQ (s.panKnob.getPan(), 0.0f);
    EXPECT_FLOAT_EQ (s.panKnob.getStereoWidth(), 100.0f);
    EXPECT_EQ (s.panKnob.getMode(), PanKnob::balance);
    EXPECT_EQ (s.meterSource, 2);
    EXPECT_EQ (s.presetPartsToSave, 63);
    EXPECT_EQ (s.currentPresetId, 1);

    EXPECT_TRUE ((bool) s.phaseButton.getProperties()["tinyText"]);
    EXPECT_TRUE (s.phaseButton.getClickingTogglesState());
    EXPECT_FALSE (s.phaseButton.getToggleState());
    EXPECT_EQ (s.muteToggle.getButtonText(), "M");
    EXPECT_EQ (s.soloToggle.getOnColour(), juce::Colour (0xffe0c040));
    EXPECT_EQ (s.safeToggle.getButtonText(), "SAFE");
}

TEST (ChannelStripConstructionTest, NameColourAndIconFollowTheType)
{
    struct Row
    {
        Type type;
        int index;
        const char* name;
        juce::uint32 colour;
        int icon;
    };

    // The index goes into the name, except for the master, which is plain "Master". The id text
    // joins the type's number and the index: the first row gives "0:3".
    const Row rows[] = {
        { Type::audio, 3, "Audio 3", 0xff4a6488, 0 },
        { Type::instrument, 2, "Inst 2", 0xff7a56b0, 4 },
        { Type::aux, 1, "Aux 1", 0xff5a8a3c, 12 },
        { Type::group, 4, "Group 4", 0xffb27430, 11 },
        { Type::master, 1, "Master", 0xff4a4a50, 8 },
    };

    StripArea area;

    for (const auto& row : rows)
    {
        auto& s = area.add (row.type, row.index);
        EXPECT_EQ (s.channelName, row.name);
        EXPECT_EQ (s.colour, juce::Colour (row.colour)) << row.name;
        EXPECT_EQ (s.icon, row.icon) << row.name;
        EXPECT_EQ (s.idText(), juce::String ((int) row.type) + ":" + juce::String (row.index));
    }

    // A type outside the enum gets a general name without the index.
    EXPECT_EQ (defaultStripName ((Type) 9, 1), "Channel");
}

TEST (ChannelStripConstructionTest, AMasterStripNeverOutputsToAMaster)
{
    StripArea area;
    // An audio strip starts on output id 1. The master gets another default, since it would
    // otherwise feed a master.
    auto& master = area.add (Type::master, 1);
    EXPECT_EQ (master.outputBox.getSelectedId(), 10);   // the default Master output: hardware pair 1
}

TEST (ChannelStripConstructionTest, MidiChannelBoxOffersAllAndSixteenChannels)
{
    StripArea area;
    auto& s = area.add (Type::instrument, 1);

    ASSERT_EQ (s.midiChannelBox.getNumItems(), 17);
    EXPECT_EQ (s.midiChannelBox.getItemText (0), "All");
    // A combo box keeps id 0 for "nothing selected", so ids start at 1: "All" is 1 and channel n
    // is n + 1, which makes channel 16 id 17.
    EXPECT_EQ (s.midiChannelBox.getItemId (0), 1);
    EXPECT_EQ (s.midiChannelBox.getItemText (16), "16");
    EXPECT_EQ (s.midiChannelBox.getItemId (16), 17);
    EXPECT_EQ (s.midiChannelBox.getSelectedId(), 1);
}

TEST (ChannelStripConstructionTest, SlotBoxesStartEmptyAndTheOverlayButtonsAreNeverDrawnOrClicked)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    // One index runs over inserts and sends alike, so the send arrays must hold at least
    // numInsertSlots entries.
    for (int k = 0; k < ChannelStrip::numInsertSlots; ++k)
    {
        auto& box = s.insertBoxes[(size_t) k];
        ASSERT_EQ (box.getNumItems(), 1);
        EXPECT_EQ (box.getItemText (0), "- Empty -");
        EXPECT_EQ (box.getSelectedId(), 1);
        EXPECT_TRUE ((bool) box.getProperties()["bigMenu"]);
        EXPECT_EQ (box.getParentComponent(), &s.insertContent);

        auto& bypass = s.bypassButtons[(size_t) k];
        EXPECT_EQ (bypass.getButtonText(), "B");
        // Both checks are needed: a component with alpha 0 is not drawn but would still receive
        // clicks.
        EXPECT_EQ (bypass.getAlpha(), 0.0f);
        EXPECT_FALSE (takesClicks (bypass));
        EXPECT_TRUE (bypass.getClickingTogglesState());

        EXPECT_EQ (s.sendBoxes[(size_t) k].getSelectedId(), 1);
        EXPECT_EQ (s.sendBoxes[(size_t) k].getItemText (0), "- None -");

        auto& mute = s.sendMuteButtons[(size_t) k];
        EXPECT_TRUE (mute.muteStyle);
        // Unlike the bypass button, this one does not flip by itself when clicked; its toggle
        // state has to be set by other code.
        EXPECT_FALSE (mute.getClickingTogglesState());
        EXPECT_EQ (mute.getAlpha(), 0.0f);
        EXPECT_FALSE (takesClicks (mute));
        EXPECT_FALSE (s.prePostButtons[(size_t) k].getClickingTogglesState());
    }

    // Hovering a slot or its button keeps the button hidden.
    s.bypassButtons[0].setAlpha (1.0f);
    s.insertBoxes[0].mouseEnter (mouseAt (s.insertBoxes[0], {}));
    EXPECT_EQ (s.bypassButtons[0].getAlpha(), 0.0f);
}

TEST (ChannelStripConstructionTest, LearnNamesAreRegisteredOnTheirControls)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    // Learn names count slots from 0, unlike the spoken titles, which count from 1.
    const std::pair<juce::Component*, const char*> rows[] = {
        { &s.muteToggle, "mute" }, { &s.soloToggle, "solo" }, { &s.safeToggle, "safe" },
        { &s.phaseButton, "inv" }, { &s.hpfKnob, "hpf" }, { &s.lpfKnob, "lpf" }, { &s.gainKnob, "gain" },
        { &s.bypassButtons[0], "bypass0" }, { &s.bypassButtons[3], "bypass3" },
        { &s.sendMuteButtons[0], "sendmute0" }, { &s.sendMuteButtons[3], "sendmute3" },
    };

    for (const auto& [control, name] : rows)
        EXPECT_EQ (s.learnClicker.nameFor (control), name);

    // A child of a registered control counts for that control.
    juce::Component child;
    // The lookup climbs from a component to its parents until one is registered, and gives an
    // empty name when none is, as for the fader. addChildComponent does not take ownership; the
    // local child is destroyed before the strip and detaches itself.
    s.muteToggle.addChildComponent (child);
    EXPECT_EQ (s.learnClicker.nameFor (&child), "mute");
    EXPECT_EQ (s.learnClicker.nameFor (&s.fader), "");
    EXPECT_EQ (learnTargetId (s, "fader"), "0:1/fader");
}

TEST (ChannelStripConstructionTest, FilterKnobsPutAThousandHertzAtMidTravel)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    EXPECT_DOUBLE_EQ (s.hpfKnob.getValue(), 20.0);
    EXPECT_DOUBLE_EQ (s.lpfKnob.getValue(), 20000.0);
    // The skew puts 1000 Hz in the middle of 20 to 20000. It is ln 0.5 / ln (980 / 19980), about
    // 0.23, so 100 Hz lies at (80 / 19980) to the power 0.23, about 0.281 of the travel.
    EXPECT_NEAR (s.hpfKnob.valueToProportionOfLength (1000.0), 0.5, 1e-9);
    EXPECT_NEAR (s.hpfKnob.valueToProportionOfLength (100.0), 0.2811, 1e-4);
    EXPECT_EQ (s.hpfKnob.getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
    // 1.25 pi to 2.75 pi, clockwise from the top: a sweep of 270 degrees from lower left to lower
    // right, with the gap at the bottom.
    EXPECT_NEAR (s.hpfKnob.getRotaryParameters().startAngleRadians, 3.92699, 1e-5);
    EXPECT_NEAR (s.hpfKnob.getRotaryParameters().endAngleRadians, 8.63938, 1e-5);
    EXPECT_TRUE (s.hpfKnob.getRotaryParameters().stopAtEnd);
    EXPECT_DOUBLE_EQ (s.lpfKnob.getDoubleClickReturnValue(), 20000.0);
    // The low-pass filter is off at the top of its range and the high-pass at the bottom, so the
    // two rest at opposite ends and just this one carries the mark.
    EXPECT_TRUE ((bool) s.lpfKnob.getProperties()["arcFromEnd"]);
    EXPECT_FALSE (s.hpfKnob.getProperties().contains ("arcFromEnd"));

    // Both labels read "off" and stay hidden: a new strip does not pop them up.
    EXPECT_EQ (s.hpfLabel.getText(), "off");
    EXPECT_EQ (s.lpfLabel.getText(), "off");
    EXPECT_EQ (s.filterShowUntil[0], 0u);
    EXPECT_EQ (s.filterShowUntil[1], 0u);
    EXPECT_FALSE (s.hpfLabel.isVisible());
}

TEST (ChannelStripConstructionTest, ProxiesTakeTheKeyboardButNotTheMouse)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);

    ASSERT_NE (s.nameA11y, nullptr);
    EXPECT_EQ (s.nameA11y->getTitle(), "Audio 1 channel name");
    EXPECT_EQ (s.nameA11y->getDescription(), "Press to rename this channel.");

    for (auto* proxy : { s.nameA11y.get(), s.iconA11y.get(), s.inputWidthA11y.get(), s.sectionA11y[0].get(), s.sectionA11y[6].get() })
    {
        ASSERT_NE (proxy, nullptr);
        EXPECT_TRUE (proxy->getWantsKeyboardFocus());
        EXPECT_FALSE (proxy->getMouseClickGrabsKeyboardFocus());
        EXPECT_EQ (proxy->getParentComponent(), &s);
    }

    ASSERT_NE (s.peakResetA11y, nullptr);
    // The exception among the proxies: this one is not a stop for the keyboard.
    EXPECT_FALSE (s.peakResetA11y->getWantsKeyboardFocus());
}

TEST (ChannelStripConstructionTest, TheEngineRecordIsRegisteredOnlyWithARunningEngine)
{
    ManualClock clock;
    auto engine = std::make_unique<AudioEngine> (clock);

    {
        // The engine exists but is not the current one. The record still gets its type, index and
        // input, while the delay line stays empty.
        StripArea area;
        auto& unregistered = area.add (Type::aux, 2);
        EXPECT_TRUE (unregistered.engineChannel.delayL.empty());
        EXPECT_EQ (unregistered.engineChannel.type.load(), 2);
        EXPECT_EQ (unregistered.engineChannel.index.load(), 2);
        EXPECT_EQ (unregistered.engineChannel.inputId.load(), 17);
    }

    AudioEngine::setCurrent (engine.get());

    {
        // The inner block destroys the strip while its engine is still current; the engine is
        // withdrawn after that and deleted last.
        StripArea area;
        auto& registered = area.add (Type::audio, 5);
        EXPECT_EQ (registered.engineChannel.delayL.size(), (size_t) EngineChannel::delayLineLength);
    }

    AudioEngine::setCurrent (nullptr);
}

TEST (ChannelStripConstructionTest, TheStripSpeaksIndonesian)
{
    // Texts are chosen as the strip is built, so the language comes first. It is global and must
    // return to 0 for the tests that follow; an ASSERT that failed in the block would leave the
    // function before that, whereas an EXPECT goes on.
    uiLanguage = 1;

    {
        StripArea area;
        auto& s = area.add (Type::audio, 1);
        EXPECT_EQ (s.nameA11y->getTitle(), "Nama channel Audio 1");
        EXPECT_EQ (s.presetPrevButton.getTitle(), "Preset sebelumnya Audio 1");
        EXPECT_EQ (s.muteToggle.getTitle(), "Mute Audio 1");   // the toggles and pan stay English
        EXPECT_EQ (s.panKnob.getTitle(), "Audio 1 pan");
        EXPECT_EQ (s.insertBoxes[0].getItemText (0), "- Kosong -");
        EXPECT_EQ (s.hpfLabel.getText(), "mati");
        EXPECT_EQ (s.midiChannelBox.getItemText (0), "Semua");
        // The sign turns into a word: negative pan is left, so -20 is read as "Kiri 20" without a
        // minus.
        EXPECT_EQ (PanKnob::accessibleText (-20.0f), "Kiri 20");
        PresetParts::Chooser chooser (true, 63);
        EXPECT_EQ (chooser.allToggle().getButtonText(), "Semua");
    }

    uiLanguage = 0;
}

} // namespace
} // namespace ondrel::test
