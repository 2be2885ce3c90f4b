/*
 * Checks the audio settings page against devices described by a SettingsDeviceSpec. A test opens
 * the device through a SettingsRig, builds a panel over the rig's manager, picks items in the
 * panel's boxes and then reads the result back from the device or from defaultMasterOutput. A
 * choice can reopen the device, so several tests check that the settings not chosen stay as they
 * were. The default master output is global and is set back to 10 after each test.
 */
#include "ViewsTestSupport.h"

#include "engine/RoutingIds.h"
#include "hardware/views/SettingsPanel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
// Returns the texts in the order of the box, so a joined string checks both content and order.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

juce::Array<int> idsOf (const juce::ComboBox& box)
{
    juce::Array<int> ids;
    for (int i = 0; i < box.getNumItems(); ++i)
        ids.add (box.getItemId (i));
    return ids;
}

/** Picks the item of this text as the user would: its change function runs. */
void choose (juce::ComboBox& box, const juce::String& text)
{
    // Searches by text because an item's id need not follow from its place; the master box uses
    // ids such as 4005.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
        {
            // The synchronous notification means the change has been applied when this returns.
            // The search stops at once, since the change function may refill the box being
            // searched.
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
            return;
        }

    // A missing item is reported as a failure; otherwise a wrong label would look like a choice
    // without effect.
    ADD_FAILURE() << "no item " << text;
}

class SettingsPanelTest : public ::testing::Test
{
protected:
    void TearDown() override { defaultMasterOutput() = 10; }

    std::unique_ptr<SettingsPanel> panelOn (SettingsRig& rig, std::function<juce::String()> names = {})
    {
        // The last argument counts how often the panel asks for its settings to be stored.
        auto panel = std::make_unique<SettingsPanel> (rig.manager, std::move (names), [this] { ++stores; });
        panel->setSize (740, 668);
        return panel;
    }

    // Both helpers ask the open device itself, so they show what really took effect and not what a
    // box displays. They need a current device.
    int activeOutputs (SettingsRig& rig) { return rig.manager.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(); }
    int activeInputs (SettingsRig& rig) { return rig.manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(); }

    int stores = 0;
};

//==============================================================================
TEST_F (SettingsPanelTest, TheRoundTripIsTwoBuffersAndTheDeviceLatency)
{
    SettingsDeviceSpec spec;
    spec.buffers = { 256 };
    spec.inputLatency = 40;
    spec.outputLatency = 56;
    SettingsRig rig (spec);
    auto panel = panelOn (rig);

    // The device latency is 40 + 56 = 96 samples. Two buffers of 256 add 512, and 608 samples at
    // 48000 Hz last 12.67 ms, shown as 12.7.
    EXPECT_EQ (panel->latencyText(), "Round trip about 12.7 ms  (2 x buffer + device latency of 96 samples)");
    EXPECT_EQ (panel->deviceTitle(), "Settings Device");
    EXPECT_EQ (itemsOf (panel->bufferBox()).joinIntoString ("|"), "256 samples");
    // Item ids count from 1, because a combo box uses 0 for no selection.
    EXPECT_EQ (panel->bufferBox().getSelectedId(), 1);
}

TEST_F (SettingsPanelTest, ARateChosenInTheBoxReopensTheDeviceAtThatRate)
{
    SettingsDeviceSpec spec;
    spec.rates = { 44100.0, 48000.0 };
    SettingsRig rig (spec);
    auto setup = rig.manager.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    // The device is opened at the second rate before the panel exists, so the panel has to pick up
    // the rate from the device.
    rig.manager.setAudioDeviceSetup (setup, true);

    auto panel = panelOn (rig);
    EXPECT_EQ (itemsOf (panel->rateBox()).joinIntoString ("|"), "44100 Hz|48000 Hz");
    EXPECT_EQ (panel->rateBox().getSelectedId(), 2);

    choose (panel->rateBox(), "44100 Hz");
    EXPECT_DOUBLE_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (panel->rateBox().getSelectedId(), 1);
    // Reopening the device must not add the rates to the box a second time.
    EXPECT_EQ (itemsOf (panel->rateBox()).size(), 2);

    choose (panel->bufferBox(), "512 samples");
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
    // Changing the buffer size reopens the device with the rate chosen before, not with its former
    // 48000 Hz.
    EXPECT_DOUBLE_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
}

//==============================================================================
struct ChannelCase
{
    int deviceInputs;
    int inUse;   ///< 0: the device's default channels
    // The expected box texts in order, joined with a bar.
    const char* items;
    const char* selected;
};

class SettingsChannels : public SettingsPanelTest,
                         public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P (SettingsChannels, OfferAllAndTheCandidatesBelowTheTotal)
{
    const auto& c = GetParam();
    SettingsDeviceSpec spec;
    spec.ins = c.deviceInputs;
    SettingsRig rig (spec);
    // With 0 the rig is left as it opened, so the case covers a device on its default channels.
    if (c.inUse > 0)
        rig.useChannels (c.inUse, 2);

    auto panel = panelOn (rig);
    EXPECT_EQ (itemsOf (panel->inputsBox()).joinIntoString ("|"), c.items);
    EXPECT_EQ (panel->inputsBox().getText(), c.selected);
}

// Counts equal to the total are not offered separately, since All covers them: 8 channels offer 2
// and 4, and 2 channels offer nothing more. A count in use that is no candidate is put in numeric
// order, as 3 is between 2 and 4.
INSTANTIATE_TEST_SUITE_P (Table, SettingsChannels, ::testing::Values (
    ChannelCase { 8, 0, "All  (8)|First 2|First 4", "All  (8)" },
    ChannelCase { 2, 0, "All  (2)", "All  (2)" },
    ChannelCase { 16, 4, "All  (16)|First 2|First 4|First 8", "First 4" },
    ChannelCase { 8, 8, "All  (8)|First 2|First 4", "All  (8)" },
    // A count in use that is no candidate is offered and shown, not "All".
    ChannelCase { 8, 6, "All  (8)|First 2|First 4|First 6", "First 6" },
    ChannelCase { 64, 3, "All  (64)|First 2|First 3|First 4|First 8|First 16|First 24|First 32", "First 3" }));

TEST_F (SettingsPanelTest, SixOfEightOutputsStayInUseAfterARateChange)
{
    SettingsDeviceSpec spec;
    spec.outs = 8;
    spec.rates = { 44100.0, 48000.0 };
    SettingsRig rig (spec);
    rig.useChannels (2, 6);
    // Read after useChannels, so the setup written back carries the six outputs along with the new
    // rate.
    auto setup = rig.manager.getAudioDeviceSetup();
    setup.sampleRate = 44100.0;
    rig.manager.setAudioDeviceSetup (setup, true);
    auto panel = panelOn (rig);

    EXPECT_EQ (panel->outputsBox().getText(), "First 6");
    choose (panel->rateBox(), "48000 Hz");

    EXPECT_DOUBLE_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    // Six is neither the total nor a usual candidate, so a reopening that fell back to a default
    // would show up here.
    EXPECT_EQ (activeOutputs (rig), 6);
    EXPECT_EQ (panel->outputsBox().getText(), "First 6");
}

TEST_F (SettingsPanelTest, AllAfterFirstTwoSwitchesOnEveryChannel)
{
    // JUCE's device manager takes the last explicit count as its default channel count.
    SettingsDeviceSpec spec;
    spec.ins = 8;
    SettingsRig rig (spec);
    auto panel = panelOn (rig);

    choose (panel->inputsBox(), "First 2");
    EXPECT_EQ (activeInputs (rig), 2);
    choose (panel->inputsBox(), "All  (8)");
    EXPECT_EQ (activeInputs (rig), 8);
    EXPECT_EQ (panel->inputsBox().getText(), "All  (8)");
}

//==============================================================================
TEST_F (SettingsPanelTest, TheMasterBoxOffersThePairsInUseAndTheDefaultOutput)
{
    SettingsDeviceSpec spec;
    spec.outs = 8;
    SettingsRig rig (spec);
    rig.useChannels (2, 6);
    auto panel = panelOn (rig);
    // Six outputs in use make three pairs, with ids from 10. The device's last two outputs are not
    // in use and get no entry.
    EXPECT_EQ (idsOf (panel->masterBox()), (juce::Array<int> { 10, 11, 12 }));
    EXPECT_EQ (panel->masterBox().getSelectedId(), 10);
    EXPECT_EQ (panel->masterBox().getItemText (0), destinationDisplayName (10));

    SettingsRig two;
    defaultMasterOutput() = 4005;
    panel = panelOn (two);
    // One pair is in use, so 4005 is not available on this device. It is still offered and
    // selected, which keeps the stored default visible instead of replacing it.
    EXPECT_EQ (idsOf (panel->masterBox()), (juce::Array<int> { 10, 4005 }));
    EXPECT_EQ (panel->masterBox().getSelectedId(), 4005);
    // Building the panel and filling its boxes must not count as a choice.
    EXPECT_EQ (stores, 0);

    choose (panel->masterBox(), destinationDisplayName (10));
    EXPECT_EQ (defaultMasterOutput(), 10);
    EXPECT_EQ (stores, 1);
}

TEST_F (SettingsPanelTest, PairsBeyondFourAreNumberedFrom4005)
{
    SettingsDeviceSpec spec;
    spec.outs = 12;
    SettingsRig rig (spec);
    auto panel = panelOn (rig);
    // Twelve outputs make six pairs. The first four take 10 to 13, and pairs five and six continue
    // at 4005 and 4006.
    EXPECT_EQ (idsOf (panel->masterBox()), (juce::Array<int> { 10, 11, 12, 13, 4005, 4006 }));
}

TEST_F (SettingsPanelTest, WithoutADeviceThePageSaysSoAndChoicesDoNothing)
{
    // This manager has not been initialised, so it has no current device.
    juce::AudioDeviceManager none;
    SettingsPanel panel (none, [] { return juce::String ("A  +  B"); }, {});

    // The missing device wins over the joined name that the callback would supply.
    EXPECT_EQ (panel.deviceTitle(), "No audio device");
    EXPECT_TRUE (panel.latencyText().isEmpty());
    EXPECT_EQ (panel.rateBox().getNumItems(), 0);
    EXPECT_EQ (panel.inputsBox().getNumItems(), 0);
    panel.applyToDevice();
    // Applying must not open a device as a side effect.
    EXPECT_EQ (none.getCurrentAudioDevice(), nullptr);
}

TEST_F (SettingsPanelTest, TheTitleIsTheJoinedSetUpElseTheDevice)
{
    SettingsRig rig;
    EXPECT_EQ (panelOn (rig, [] { return juce::String ("A  +  B"); })->deviceTitle(), "A  +  B");
    // An empty name from the callback means there is no joined set-up, so the device's own name is
    // shown.
    EXPECT_EQ (panelOn (rig, [] { return juce::String(); })->deviceTitle(), "Settings Device");
}

TEST_F (SettingsPanelTest, TheBoxesAreLaidOutInTwoColumns)
{
    SettingsRig rig;
    auto panel = panelOn (rig);
    // The columns fill the 740 pixel width set in panelOn: margins of 24, two boxes of 336 and a
    // gap of 20 between them.
    EXPECT_EQ (panel->rateBox().getBounds(), juce::Rectangle<int> (24, 120, 336, 28));
    EXPECT_EQ (panel->bufferBox().getBounds(), juce::Rectangle<int> (380, 120, 336, 28));
    EXPECT_EQ (panel->inputsBox().getBounds(), juce::Rectangle<int> (24, 190, 336, 28));
    EXPECT_EQ (panel->outputsBox().getBounds(), juce::Rectangle<int> (380, 190, 336, 28));
    EXPECT_EQ (panel->masterBox().getBounds(), juce::Rectangle<int> (24, 300, 336, 28));

    EXPECT_EQ (panel->rateBox().getTitle(), "Sample rate");
    EXPECT_EQ (panel->masterBox().getTitle(), "Default Master output");
    EXPECT_EQ (panel->inputsBox().getTooltip(), "Which input channels Ondrel uses.");
}

} // namespace
} // namespace ondrel::test
