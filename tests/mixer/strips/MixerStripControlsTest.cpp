/*
 * Checks that commands, learned MIDI and key controls and send boxes reach the right strips.
 * Commands act on the shared selection, learned controls name their strip by its id text, and a
 * send chosen on one selected strip is repeated on the others. A send to a bus without an Aux
 * strip also makes that strip, which the tests count after letting the message loop run.
 */
#include "MixerTestRig.h"

#include "ManualClock.h"
#include "MessageLoop.h"
#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using test::MixerTest;
using Type = ChannelStrip::ChannelType;

class MixerStripControlsTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);
        clearStripSelection();
    }

    void TearDown() override
    {
        // The selection is kept outside the mixer as plain strip pointers, so it is emptied while
        // the strips still exist.
        clearStripSelection();
        mixer.reset();
        MixerTest::TearDown();
    }

    ChannelStrip& strip (int i) const { return *mixer->strips[i]; }

    int auxStripsOnBus (int bus) const
    {
        int n = 0;
        for (auto* s : mixer->strips)
            n += s->getType() == Type::aux && s->inputBox.getSelectedId() == sourceIdForBus (bus) ? 1 : 0;
        return n;
    }

    // Declared before the mixer, so that it is destroyed after it.
    test::ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (MixerStripControlsTest, CommandsAndLearnedControlsReachTheStrips)
{
    strip (0).setSelected (true);
    strip (1).setSelected (true);

    EXPECT_TRUE (mixer->invokeCommand ("channel.mute"));
    EXPECT_TRUE (strip (0).muteToggle.getToggleState());
    EXPECT_TRUE (strip (1).muteToggle.getToggleState());
    EXPECT_FALSE (strip (2).muteToggle.getToggleState());

    // Value 0 depends on its source: from MIDI it takes the fader to -60.0, from a key to 0.0.
    mixer->runLearnedMidiTarget (strip (2).idText() + "/fader", 0, false);
    EXPECT_DOUBLE_EQ (strip (2).fader.getValue(), -60.0);
    mixer->runLearnedKeyTarget (strip (2).idText() + "/fader", 0);
    EXPECT_DOUBLE_EQ (strip (2).fader.getValue(), 0.0);

    // The first selected strip's sends go to its right-hand neighbour.
    clearStripSelection();
    strip (0).setSelected (true);
    strip (1).sendBoxes[0].setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (mixer->invokeCommand ("channel.copySends"));
    EXPECT_EQ (strip (1).sendBoxes[0].getSelectedId(), strip (0).sendBoxes[0].getSelectedId());
}

TEST_F (MixerStripControlsTest, ABusSendOnTwoSelectedStripsMakesOneAux)
{
    // Bus 3 loses its Aux strip.
    for (auto* s : mixer->strips)
        if (s->getType() == Type::aux && s->inputBox.getSelectedId() == sourceIdForBus (3))
        {
            // The removal changes the list being walked, so the loop must end right here.
            mixer->strips.removeObject (s, true);
            break;
        }
    ASSERT_EQ (auxStripsOnBus (3), 0);
    strip (0).setSelected (true);
    strip (1).setSelected (true);

    strip (0).sendBoxes[1].setSelectedId (sendIdForBus (3), juce::sendNotificationSync);
    test::runMessageLoopFor (20);
    EXPECT_EQ (strip (1).sendBoxes[1].getSelectedId(), sendIdForBus (3));
    EXPECT_EQ (auxStripsOnBus (3), 1);

    // Bus 3 has its Aux strip by now, so another send slot to it must not add a second.
    strip (1).sendBoxes[2].setSelectedId (sendIdForBus (3), juce::sendNotificationSync);
    test::runMessageLoopFor (20);
    EXPECT_EQ (auxStripsOnBus (3), 1);
}

} // namespace
