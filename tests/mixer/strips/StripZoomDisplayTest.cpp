/*
 * Checks how the main window is fitted to the display: full height of the usable area, centred
 * across, and as wide as the strips within limits. The mixer looks for a window around itself, so
 * the test first calls it without one and then places it in a window.
 */
#include "MixerTestRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

using StripZoomDisplayTest = test::MixerWindowTest;

TEST_F (StripZoomDisplayTest, FitWindowCentresTheMainWindowOnTheDisplayAsWideAsTheStrips)
{
    mixer->fitWindowToScreen();   // no window around the mixer: nothing happens
    EXPECT_EQ (mixer->getWidth(), 1400);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    juce::DocumentWindow window ("Main", juce::Colours::black, 0, false);
    // The window borrows the mixer and does not resize itself to match it.
    window.setContentNonOwned (mixer.get(), false);

    struct Case { int ownWidth, expectedStripsWidth; };
    int n = mixer->strips.size();
    const Case cases[] = { { 0, 1370 },                           // narrow strips: the least width
                           { 400, 400 * n } };                    // wide strips: their sum, within the display
    for (const auto& c : cases)
    {
        for (auto* strip : mixer->strips)
            strip->ownWidth = c.ownWidth;

        mixer->fitWindowToScreen();
        // At least 1370 px, but never wider than the display.
        const int width = juce::jmin (juce::jmax (1370, c.expectedStripsWidth), area.getWidth());
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (area.getX() + (area.getWidth() - width) / 2, area.getY(),
                                                            width, area.getHeight()));
    }

    // The mixer outlives this local window, so it is detached first.
    window.clearContentComponent();
}

} // namespace
