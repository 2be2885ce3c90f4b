// The program on the private JACK server with a Test Tone, a Master Bus-y and a Multiband
// Compressor in one strip's slots: each slot's body opens its effect window on its
// hand-laid editor at its own size, the bus compressor's needle leaves its rest on the
// tone, and the buttons pressed through the windows switch the compressor out and show
// the next band.
#include "EditorsOnJackRig.h"

#include "effectui/panels/BusCompEditor.h"
#include "effectui/panels/MultibandCompEditor.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class DynamicsPanelEditorsOnJack : public test::EditorsOnJack
{
};

TEST_F (DynamicsPanelEditorsOnJack, EachSlotOpensItsEditorTheNeedleFollowsTheToneAndTheButtonsAnswer)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    auto& strip = test::firstAudioStrip (*mixer);
    ASSERT_TRUE (loadSlots (strip, { { test::testToneId }, { 44 }, { 28 } }));

    // The lowest threshold: the -12 dB tone is well over it.
    strip.insertEffects[1]->setParamClamped (0, -15.0f);

    auto* bus = dynamic_cast<BusCompEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (bus, nullptr);
    EXPECT_EQ (bus->getWidth(), 440);
    EXPECT_EQ (bus->getHeight(), 584);
    EXPECT_TRUE (bus->isTimerRunning());

    const juce::Component::SafePointer<BusCompEditor> busWatched (bus);
    EXPECT_TRUE (test::runMessageLoopUntil ([busWatched]
    {
        return busWatched != nullptr && busWatched->getFace().getNeedleAngle() > GrFace::restAngle + 1.0f;
    }, 1000)) << "the needle stands at " << (busWatched != nullptr ? busWatched->getFace().getNeedleAngle() : 0.0f);

    auto* multiband = dynamic_cast<MultibandCompEditor*> (openThroughSlot (strip, 2));
    ASSERT_NE (multiband, nullptr);
    EXPECT_EQ (multiband->getWidth(), 760);
    EXPECT_EQ (multiband->getHeight(), 460);
    EXPECT_EQ (multiband->getSelectedBand(), 0);

    // ">" through the multiband window's peer shows band 2's controls.
    test::pressButtonThroughPeer (multiband->getNextButton());
    EXPECT_EQ (multiband->getSelectedBand(), 1);
    EXPECT_EQ (multiband->getSlider (0).paramIndex, 9);
    EXPECT_EQ (multiband->getBandLabel().getText(), "Band 2  Low-Mid");

    // In through the bus window's peer switches the compressor out; the sync lights it off.
    ASSERT_NE (busWatched, nullptr);
    EXPECT_TRUE (bus->getInButton().getToggleState());
    test::pressButtonThroughPeer (bus->getInButton());
    EXPECT_FLOAT_EQ (strip.insertEffects[1]->param (9), 0.0f);
    EXPECT_FALSE (bus->getInButton().getToggleState());
}

} // namespace
