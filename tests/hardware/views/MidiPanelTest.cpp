/*
 * Checks the MIDI page with port lists supplied by the test. The inputs become toggles when the
 * panel is constructed, and switching one edits the shared set of disabled identifiers and calls
 * the changed hook. The outputs are plain text, read anew whenever the shown texts are asked for.
 * The fixture replaces the shared lists and the hook before a panel is made and restores them
 * afterwards.
 */
#include "ViewsTestSupport.h"

#include "engine/MidiRouter.h"
#include "hardware/views/MidiPanel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
/** The MIDI page's lists replaced by the test's, and the disabled set and its hook put back. */
class MidiPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lists are functions, so a test may fill the arrays after SetUp and the next call
        // sees them.
        midiPanelPorts().inputs = [this] { return inputs; };
        midiPanelPorts().outputs = [this] { return outputs; };
        midiPortsChangedHook() = [this] { saved.add (disabledMidiPortsText()); };
    }

    void TearDown() override
    {
        // The functions set above capture the fixture, so they must be replaced before it is
        // destroyed.
        midiPanelPorts() = systemMidiPortLists();
        midiPortsChangedHook() = nullptr;
        disabledMidiPorts().clear();
    }

    std::unique_ptr<MidiPanel> makePanel()
    {
        auto panel = std::make_unique<MidiPanel>();
        // The size of a page in the window: 740 by 700, less 32 for the tab bar.
        panel->setSize (740, 668);
        return panel;
    }

    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    juce::StringArray saved;
};

TEST_F (MidiPanelTest, WithoutPortsBothListsSayNone)
{
    auto panel = makePanel();
    // Headings and "none" are painted, not child components, so the test reads them through
    // shownTexts().
    EXPECT_EQ (panel->getNumChildComponents(), 0);

    const auto texts = panel->shownTexts();
    ASSERT_EQ (texts.size(), 4u);
    EXPECT_EQ (texts[0].text, "INPUTS");
    EXPECT_EQ (texts[0].area, juce::Rectangle<int> (24, 110, 300, 18));
    EXPECT_EQ (texts[1].text, "OUTPUTS (connected)");
    EXPECT_EQ (texts[1].area, juce::Rectangle<int> (394, 110, 300, 18));
    EXPECT_EQ (texts[2].text, "none");
    EXPECT_EQ (texts[2].area, juce::Rectangle<int> (24, 136, 300, 20));
    EXPECT_EQ (texts[3].text, "none");
    EXPECT_EQ (texts[3].area, juce::Rectangle<int> (394, 136, 300, 20));
}

TEST_F (MidiPanelTest, TwoInputsOfOneNameSwitchApartByTheirIdentifiers)
{
    inputs = { juce::MidiDeviceInfo ("Keys", "hw:1"), juce::MidiDeviceInfo ("Keys", "hw:2"), juce::MidiDeviceInfo ("Pads", "hw:3") };
    // Entered before the panel is made, so the toggle for "Pads" starts switched off.
    disabledMidiPorts().insert ("hw:3");
    disabledMidiPorts().insert ("unplugged");   // a port that is not here keeps its entry
    auto panel = makePanel();

    ASSERT_EQ (panel->getInputs().size(), 3);
    EXPECT_EQ (panel->toggle (0).getButtonText(), "Keys");
    EXPECT_EQ (panel->toggle (1).getButtonText(), "Keys");
    EXPECT_TRUE (panel->toggle (0).getToggleState());
    EXPECT_TRUE (panel->toggle (1).getToggleState());
    EXPECT_FALSE (panel->toggle (2).getToggleState());
    EXPECT_EQ (panel->toggle (1).getBounds(), juce::Rectangle<int> (24, 162, 330, 22));
    EXPECT_EQ (panel->toggle (0).getTooltip(), "Switch this MIDI input port on or off. A port that is off is not opened at all.");
    // Setting the first states is not a change, so nothing has been saved yet.
    EXPECT_TRUE (saved.isEmpty());

    // The synchronous notification runs the handler before this call returns, so the set can be
    // checked on the next line.
    panel->toggle (1).setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (disabledMidiPorts(), (std::set<juce::String> { "hw:2", "hw:3", "unplugged" }));
    EXPECT_TRUE (panel->toggle (0).getToggleState());

    panel->toggle (1).setToggleState (true, juce::sendNotificationSync);
    panel->toggle (2).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (disabledMidiPorts(), (std::set<juce::String> { "unplugged" }));

    // Written on every click.
    EXPECT_EQ (saved, (juce::StringArray { "hw:2\nhw:3\nunplugged", "hw:3\nunplugged", "unplugged" }));

    // Only the outputs say "none".
    const auto texts = panel->shownTexts();
    // Two headings and one "none"; its x of 394 places it in the output column.
    ASSERT_EQ (texts.size(), 3u);
    EXPECT_EQ (texts[2].text, "none");
    EXPECT_EQ (texts[2].area.getX(), 394);
}

TEST_F (MidiPanelTest, TheOutputsAreThoseOfThePaintTheInputsThoseOfConstruction)
{
    auto panel = makePanel();
    inputs = { juce::MidiDeviceInfo ("Late input", "hw:9") };
    outputs = { juce::MidiDeviceInfo ("Synth", "out:1"), juce::MidiDeviceInfo ("Lights", "out:2") };

    // The late input is not picked up, because the toggles were made while the list was empty.
    EXPECT_EQ (panel->getInputs().size(), 0);
    const auto texts = panel->shownTexts();
    ASSERT_EQ (texts.size(), 5u);
    EXPECT_EQ (texts[2].text, "none");
    EXPECT_EQ (texts[3].text, "Synth");
    // The outputs start at 136 and follow 24 apart, so the second one is at 160.
    EXPECT_EQ (texts[3].area, juce::Rectangle<int> (394, 136, 320, 20));
    EXPECT_EQ (texts[4].text, "Lights");
    EXPECT_EQ (texts[4].area, juce::Rectangle<int> (394, 160, 320, 20));
}

} // namespace
} // namespace ondrel::test
