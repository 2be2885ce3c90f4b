/*
 * Exercises the strip's small buttons without a window: mouse handlers are called directly, and
 * faces are drawn into an image whose pixels are then sampled. A left drag that goes far enough
 * sideways on a RoundToggle flips it at once and reports its state through onDragAcross.
 * ChannelStrip::paintToggleAcross takes such a state to the same toggle on the strip under the
 * pointer, which the last test checks on its own. Colour rules are tested apart from drawing,
 * through fillColour and baseColour.
 */
#include "StripTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

// The image starts out transparent, so alpha 0 in a test means the button drew nothing at that
// pixel. The button needs a size first, as the image takes its dimensions.
template <typename ButtonType>
juce::Image painted (ButtonType& b, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
    juce::Graphics g (image);
    b.paintButton (g, highlighted, down);
    return image;
}

/** A toggle recording its clicks and paint reports. */
struct Toggle
{
    Toggle()
    {
        toggle.setSize (24, 24);
        toggle.setVisible (true);
        toggle.onClick = [this] { ++clicks; };
        // Both callbacks capture this, so a Toggle must stay where it was built. Inside the
        // struct, painted is the vector and hides the function template above.
        toggle.onDragAcross = [this] (const juce::MouseEvent&, bool state) { painted.push_back (state); };
    }

    StripWidgets::RoundToggle toggle { "M", juce::Colour (0xffe04040) };
    int clicks = 0;
    std::vector<bool> painted;
};

TEST (RoundToggleTest, AClickTogglesAndClicks)
{
    Toggle t;
    t.toggle.mouseDown (mouseAt (t.toggle, { 10.0f, 10.0f }, left));
    t.toggle.mouseUp (mouseAt (t.toggle, { 10.0f, 10.0f }, {}));
    EXPECT_TRUE (t.toggle.getToggleState());
    EXPECT_EQ (t.clicks, 1);
}

TEST (RoundToggleTest, ASidewaysDragPaintsTheOppositeStateAndTheReleaseClicksNoMore)
{
    Toggle t;
    const juce::Point<float> from { 10.0f, 10.0f };
    t.toggle.mouseDown (mouseAt (t.toggle, from, left));
    t.toggle.mouseDrag (dragFrom (t.toggle, from, { 16.0f, 30.0f }, left));   // 6 px sideways: not yet
    EXPECT_TRUE (t.painted.empty());
    EXPECT_FALSE (t.toggle.getToggleState());

    // From x = 10 to 17 is 7 px, just past the 6 px that did not start painting; the 20 px
    // downwards before did not count.
    t.toggle.mouseDrag (dragFrom (t.toggle, from, { 17.0f, 10.0f }, left));
    EXPECT_TRUE (t.toggle.isDragPainting());
    EXPECT_TRUE (t.toggle.getToggleState());
    // The click comes with the flip at the start of painting, so the release has to leave the
    // count at one.
    EXPECT_EQ (t.clicks, 1);
    t.toggle.mouseDrag (dragFrom (t.toggle, from, { 120.0f, 10.0f }, left));
    EXPECT_EQ (t.painted, (std::vector<bool> { true, true }));

    t.toggle.mouseUp (mouseAt (t.toggle, { 120.0f, 10.0f }, {}));
    EXPECT_TRUE (t.toggle.getToggleState());
    EXPECT_EQ (t.clicks, 1);
    EXPECT_EQ (t.toggle.getState(), juce::Button::buttonNormal);
    EXPECT_FALSE (t.toggle.isDragPainting());
}

TEST (RoundToggleTest, RightDragsAndTogglesWithoutADragHandlerDoNotPaint)
{
    Toggle t;
    t.toggle.mouseDown (mouseAt (t.toggle, { 10.0f, 10.0f }, right));
    t.toggle.mouseDrag (dragFrom (t.toggle, { 10.0f, 10.0f }, { 40.0f, 10.0f }, right));
    EXPECT_TRUE (t.painted.empty());
    t.toggle.mouseUp (mouseAt (t.toggle, { 40.0f, 10.0f }, {}));

    t.toggle.onDragAcross = nullptr;
    t.toggle.mouseDown (mouseAt (t.toggle, { 10.0f, 10.0f }, left));
    t.toggle.mouseDrag (dragFrom (t.toggle, { 10.0f, 10.0f }, { 40.0f, 10.0f }, left));
    EXPECT_FALSE (t.toggle.isDragPainting());
}

TEST (RoundToggleTest, AClickIsAnnouncedWhileAScreenReaderRuns)
{
    ScopedScreenReader reader (true);
    Announcements said;
    Toggle t;
    t.toggle.setTitle ("Mute");
    t.toggle.mouseDown (mouseAt (t.toggle, { 10.0f, 10.0f }, left));
    t.toggle.mouseUp (mouseAt (t.toggle, { 10.0f, 10.0f }, {}));
    t.toggle.mouseDown (mouseAt (t.toggle, { 10.0f, 10.0f }, left));
    t.toggle.mouseUp (mouseAt (t.toggle, { 10.0f, 10.0f }, {}));
    EXPECT_EQ (said.texts, juce::StringArray ({ "Mute on", "Mute off" }));
}

TEST (RoundToggleTest, FillColours)
{
    const juce::Colour red (0xffe04040);
    EXPECT_EQ (StripWidgets::RoundToggle::fillColour (red, true, false, false), red);
    // 224 / 1.15 = 194.8 and 64 / 1.15 = 55.7, cut to 194 and 55: the same as darker (0.15f) on
    // red.
    EXPECT_EQ (StripWidgets::RoundToggle::fillColour (red, true, false, true), juce::Colour (194, 55, 55));
    // Off, the base 0xff404045 (64, 64, 69) is lightened: 255 - 191 / 1.15 = 88.9 gives 88. The
    // third argument takes the smaller step, 255 - 191 / 1.1 = 81.4, so 81.
    EXPECT_EQ (StripWidgets::RoundToggle::fillColour (red, false, false, true), juce::Colour (88, 88, 93));
    EXPECT_EQ (StripWidgets::RoundToggle::fillColour (red, false, true, false), juce::Colour (81, 81, 85));
    EXPECT_EQ (StripWidgets::RoundToggle::fillColour (red, false, false, false), juce::Colour (0xff404045));

    StripWidgets::RoundToggle toggle ("S", juce::Colour (0xffe0c040));
    toggle.setSize (24, 24);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto image = painted (toggle, false, false);
    EXPECT_TRUE (nearColour (image.getPixelAt (4, 12), juce::Colour (0xffe0c040)));   // inside the ellipse, off the text
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);                                // outside the ellipse
}

TEST (PrePostButtonTest, FacesAndTexts)
{
    EXPECT_EQ (StripWidgets::PrePostButton::baseColour (true, true, false, false), juce::Colour (186, 53, 53));
    // With the first argument set and the second clear, the face is dark even though the last two
    // are set, which on the plain face lighten 74 to 90 or 96.
    EXPECT_EQ (StripWidgets::PrePostButton::baseColour (true, false, true, true), juce::Colour (26, 26, 30));
    EXPECT_EQ (StripWidgets::PrePostButton::baseColour (false, false, false, true), juce::Colour (96, 96, 106));
    EXPECT_EQ (StripWidgets::PrePostButton::baseColour (false, false, true, false), juce::Colour (90, 90, 98));
    EXPECT_EQ (StripWidgets::PrePostButton::baseColour (false, false, false, false), juce::Colour (74, 74, 80));

    StripWidgets::PrePostButton mute;
    mute.muteStyle = true;
    mute.setSize (30, 16);
    mute.setToggleState (true, juce::dontSendNotification);
    const auto red = painted (mute, false, false);
    // The gradient runs from the lightened red at the top to the darkened red at the bottom.
    EXPECT_TRUE (nearColour (red.getPixelAt (3, 2), juce::Colour (190, 64, 64), 6));
    EXPECT_TRUE (nearColour (red.getPixelAt (3, 13), juce::Colour (172, 49, 49), 6));
    EXPECT_EQ (mute.getName(), "PrePost");

    StripWidgets::PrePostButton empty;
    // At 1 px wide there is no room for a face, and the sampled pixel stays transparent.
    empty.setSize (1, 10);
    const auto nothing = painted (empty, false, false);
    EXPECT_EQ (nothing.getPixelAt (0, 5).getAlpha(), 0);
}

TEST (ScChipTest, LitOrangeOnlyWhenItsTestSaysSo)
{
    StripWidgets::ScChip chip;
    chip.setSize (24, 14);
    // isLit is unset here, and lit() has to cope with that and answer false.
    EXPECT_FALSE (chip.lit());
    EXPECT_TRUE (nearColour (painted (chip, false, false).getPixelAt (0, 7), juce::Colour (0xff5a5a64), 10));

    chip.isLit = [] { return true; };
    const auto lit = painted (chip, false, false);
    // The image is transparent below, so the fill keeps its own alpha of 0.85 in the pixel.
    EXPECT_TRUE (nearColour (lit.getPixelAt (3, 3), juce::Colour (0xffe8963a).withAlpha (0.85f), 4));
}

TEST (PencilButtonTest, DrawsItsLetterBlueWhileHovered)
{
    PencilButton button;
    button.setSize (20, 20);
    EXPECT_EQ (button.getName(), "extraApps");

    const auto idle = painted (button, false, false);
    const auto hover = painted (button, true, false);
    EXPECT_EQ (idle.getPixelAt (1, 1).getAlpha(), 0);      // no face while idle
    EXPECT_GT (hover.getPixelAt (1, 10).getAlpha(), 100);  // the face while hovered
    // The crossbar at 55 % up the legs: cy + 4.4 - 0.55 * 9.6 = 15.12 - 5.28.
    EXPECT_TRUE (nearColour (idle.getPixelAt (10, 9), juce::Colour (0xffd8d8dc), 60));
    EXPECT_TRUE (nearColour (hover.getPixelAt (10, 9), juce::Colour (0xff70a0e0), 60));
}

//==============================================================================
TEST (ToggleAcrossStripsTest, TheStripUnderThePointerTakesThePaintedState)
{
    StripArea area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    auto& c = area.add (Type::audio, 3);
    auto& hiddenStrip = area.add (Type::audio, 4);
    hiddenStrip.setVisible (false);
    int cClicks = 0;
    c.soloToggle.onClick = [&] { ++cClicks; };

    // Without a desktop the screen position is the position in the parent.
    const auto over = [&] (ChannelStrip& s, float x) { return mouseAt (area.parent, { (float) s.getX() + x, 700.0f }); };

    // x counts from b's left edge. A strip covers 0 <= x < 100, so two neighbours cannot both
    // claim a shared edge.
    a.paintToggleAcross (a.soloToggle, over (b, 0.0f), true);    // left edge included
    EXPECT_TRUE (b.soloToggle.getToggleState());
    EXPECT_FALSE (c.soloToggle.getToggleState());

    a.paintToggleAcross (a.soloToggle, over (b, 100.0f), true);  // right edge excluded: that is c
    EXPECT_TRUE (c.soloToggle.getToggleState());
    EXPECT_EQ (cClicks, 1);

    a.paintToggleAcross (a.soloToggle, over (c, 50.0f), true);   // already so: no further click
    EXPECT_EQ (cClicks, 1);

    // The pointer is within the hidden strip's bounds, but a strip that is not visible is skipped.
    a.paintToggleAcross (a.soloToggle, over (hiddenStrip, 50.0f), true);
    EXPECT_FALSE (hiddenStrip.soloToggle.getToggleState());
    // The toggle passed in decides which one is set on the other strip, so painting solo leaves
    // mute alone.
    EXPECT_FALSE (a.muteToggle.getToggleState());
    EXPECT_FALSE (b.muteToggle.getToggleState());
}

} // namespace
} // namespace ondrel::test
