#include "MixerTestRig.h"

#include "project/SceneState.h"
#include "strip/StripPicture.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;
using test::MixerWindowTest;

int heldStrips (MainComponent& mixer)
{
    int held = 0;
    for (auto* strip : mixer.strips)
        if (auto* picture = stripPictureOf (*strip); picture != nullptr && picture->isHeld())
            ++held;
    return held;
}

/** Whether the window shows the strip's fader as the strip draws it now (within a level;
    the meters over the strips are drawn apart). */
bool faderIsCurrent (MainComponent& mixer, ChannelStrip& strip)
{
    const auto area = strip.fader.getBounds();
    const auto shown = mixer.createComponentSnapshot (mixer.getLocalArea (&strip, area));
    const auto drawn = strip.createComponentSnapshot (area);
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 1; };

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto a = shown.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
            if (! near (a.getRed(), b.getRed()) || ! near (a.getGreen(), b.getGreen()) || ! near (a.getBlue(), b.getBlue()))
                return false;
        }

    return ! area.isEmpty();
}

TEST_F (MixerWindowTest, ARecalledSceneIsDrawnAFewStripsAtATimeUntilEveryStripShowsIt)
{
    mixer->addToDesktop (0);
    mixer->setVisible (true);
    test::runMessageLoopFor (200);

    // A second scene with every strip at another level.
    auto other = captureMixerState (*mixer, true).clone();
    for (auto& entry : *other["strips"].getArray())
        entry["settings"].getDynamicObject()->setProperty ("fader", -21.0);
    mixer->scenes = { { "A", captureMixerState (*mixer, true) }, { "B", other } };

    mixer->recallScene (1);
    auto& strip = test::firstAudioStrip (*mixer);
    EXPECT_DOUBLE_EQ (strip.fader.getValue(), -21.0);
    EXPECT_GT (heldStrips (*mixer), 0);   // shown as they were until their turn

    EXPECT_FALSE (faderIsCurrent (*mixer, strip));   // the handle is where it was

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return heldStrips (*mixer) == 0; }, 3000));
    test::runMessageLoopFor (100);
    EXPECT_TRUE (faderIsCurrent (*mixer, strip));

    mixer->removeFromDesktop();
}

} // namespace
