/*
 * Checks the drawing code of the look-and-feel, the knob and the panel card by painting into
 * off-screen images and reading pixels back, without a window. A test sets the state through
 * arguments, colours or named component properties, paints, and compares chosen pixels with
 * colours worked out from the expected gradients and overlays. Blank images are taken to start
 * fully transparent, so an alpha of 0 means that nothing was drawn there. Sample points mostly lie
 * inside a fill or under a fully covering line, since antialiased edges mix two colours; text and
 * thin arcs get wider tolerances.
 */
#include "UiTestSupport.h"

#include "ManualClock.h"
#include "ui/OndrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{

constexpr float pi = juce::MathConstants<float>::pi;

juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }

// Takes the lower layer first, so nested calls read from the bottom of the stack upwards.
juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }

// Looks at alpha alone: an opaque black pixel counts as drawn.
bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// The most opaque pixel of a region: the colour a text or line was drawn in.
juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    // The comparison below is strict, so the first of several equally opaque pixels in row order
    // wins, and an area without ink returns transparent black.
    juce::Colour best = juce::Colours::transparentBlack;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++n;

    return n;
}

// A macro rather than a function, so that a failure is reported at the caller's line. The colours
// are evaluated a second time for the message when the check fails, so the arguments should have
// no side effects.
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance) \
    EXPECT_TRUE (near ((actual), (expected), (tolerance))) << describe (actual) << " vs " << describe (expected)

//==============================================================================
struct ButtonRow
{
    bool highlighted, down, toggled;
    // The flat colour expected for this state, before the gradient lightens its top and darkens
    // its bottom.
    juce::uint32 base;
};

class ButtonBackground : public ::testing::TestWithParam<ButtonRow> {};

TEST_P (ButtonBackground, FillsAVerticalGradientOfItsStateColourWithAnOutline)
{
    const auto& row = GetParam();
    OndrelLookAndFeel lf;
    juce::TextButton button ("Play");
    button.setSize (60, 41);
    button.setToggleState (row.toggled, juce::dontSendNotification);
    button.setColour (juce::TextButton::buttonOnColourId, argb (0xff3060c0));

    auto image = blankImage (60, 41);
    juce::Graphics g (image);
    // Red is passed as the background colour, yet the expected colours hold no trace of it: the
    // state alone decides the fill.
    lf.drawButtonBackground (g, button, juce::Colours::red, row.highlighted, row.down);

    const auto base = argb (row.base);
    // A row's colour is taken at the pixel's centre, y + 0.5, on a gradient ending at 40.5. Row 20
    // is therefore 20.5 / 40.5 = 0.51 of the way from top to bottom, and row 3 is 0.09.
    const auto top = base.brighter (0.06f), bottom = base.darker (0.08f);
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 20), top.interpolatedWith (bottom, 20.5f / 40.5f), 3);
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 3), top.interpolatedWith (bottom, 3.5f / 40.5f), 3);
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 0), argb (0xff151517), 2) << "1 px outline";
    EXPECT_COLOUR_NEAR (image.getPixelAt (0, 20), argb (0xff151517), 2);
    EXPECT_EQ (image.getPixelAt (59, 40).getAlpha(), 0) << "the last row and column stay free";
}

// The rows fix the order of precedence: pressed beats highlighted, and toggled beats both.
INSTANTIATE_TEST_SUITE_P (States, ButtonBackground, ::testing::Values (
    ButtonRow { false, false, false, 0xff4a4a50 },
    ButtonRow { true,  false, false, 0xff5a5a62 },
    ButtonRow { true,  true,  false, 0xff60606a },
    ButtonRow { false, true,  false, 0xff60606a },
    ButtonRow { true,  true,  true,  0xff3060c0 })); // the on colour wins

TEST (ButtonBackground, ATinyButtonDrawsNothing)
{
    OndrelLookAndFeel lf;
    juce::TextButton button;
    // With the last column left free, as the test above expects, a width of 1 leaves no room for a
    // fill.
    button.setSize (1, 30);
    auto image = blankImage (4, 30);
    juce::Graphics g (image);
    lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    EXPECT_TRUE (isEmpty (image));
}

TEST (ButtonText, UsesTheStateColoursAndGreyWhenDisabled)
{
    struct Row { bool toggled, enabled; juce::uint32 expected; };

    // The last row is toggled and disabled at once, and expects grey: disabled wins over the
    // toggle state.
    for (const auto row : { Row { false, true, 0xffd8d8dc }, Row { true, true, 0xffffffff },
                            Row { true, false, 0xff909098 } })
    {
        OndrelLookAndFeel lf;
        juce::TextButton button ("MMMM");
        // A findColour call on the button asks the look-and-feel set on the button, not the one
        // whose draw method is running, so both have to be the same object.
        button.setLookAndFeel (&lf);
        button.setSize (80, 24);
        button.setToggleState (row.toggled, juce::dontSendNotification);
        button.setEnabled (row.enabled);

        auto image = blankImage (80, 24);
        juce::Graphics g (image);
        lf.drawButtonText (g, button, false, false);

        // Broad letters such as M have strokes wide enough to give a pixel near full coverage. Its
        // alpha is then set to 1, so that the comparison is about the text colour and not about
        // antialiasing.
        const auto ink = strongestPixel (image, image.getBounds());
        EXPECT_GT (ink.getAlpha(), 150);
        EXPECT_COLOUR_NEAR (ink.withAlpha (1.0f), argb (row.expected), 6);
        EXPECT_EQ (strongestPixel (image, { 0, 0, 4, 24 }).getAlpha(), 0) << "4 px kept free on the left";
        button.setLookAndFeel (nullptr);
    }
}

TEST (ButtonText, AnArrowPropertyDrawsATriangleAfterTheTextCentredWithIt)
{
    // The preset and details buttons once drew their arrow as a character the semibold
    // face has not got, a box.
    struct Ink
    {
        // The starting values mark "no ink yet": 1000 lies beyond the images used here, so the
        // first inked column replaces it, and right stays at -1 if nothing is found. Both columns
        // are inclusive.
        int left = 1000, right = -1;
        // Counts inked pixels from x0 up to the last inked column, so starting near the right end
        // measures the arrow without the text.
        int widthOfRow (const juce::Image& image, int x0, int y) const
        {
            int n = 0;
            for (int x = x0; x <= right; ++x)
                n += image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
            return n;
        }
    };

    const auto paint = [] (const char* arrow)
    {
        OndrelLookAndFeel lf;
        juce::TextButton button ("Default");
        button.setLookAndFeel (&lf);
        button.setSize (112, 22);
        // A null arrow leaves the property unset, which gives the plain text that the arrow
        // versions are measured against.
        if (arrow != nullptr)
            button.getProperties().set (OndrelLookAndFeel::buttonArrowProperty, arrow);

        auto image = blankImage (112, 22);
        juce::Graphics g (image);
        lf.drawButtonText (g, button, false, false);
        button.setLookAndFeel (nullptr);
        return image;
    };

    const auto inkOf = [] (const juce::Image& image)
    {
        Ink ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 100)
                {
                    ink.left = std::min (ink.left, x);
                    ink.right = std::max (ink.right, x);
                }
        return ink;
    };

    const auto plain = inkOf (paint (nullptr));
    // Without this, missing text would give a width of -1 - 1000, and the comparison below would
    // pass for the wrong reason.
    ASSERT_GE (plain.right, 0);

    for (const auto* arrow : { "down", "up" })
    {
        SCOPED_TRACE (arrow);
        const auto image = paint (arrow);
        const auto ink = inkOf (image);

        // Wider than the text alone, by the arrow and its gap, and centred as a whole.
        EXPECT_GE ((ink.right - ink.left) - (plain.right - plain.left), 9);
        // Columns run from 0 to 111, so ink.left is the free space on the left and 111 - ink.right
        // that on the right; they may differ by 2 px.
        EXPECT_LE (std::abs (ink.left - (111 - ink.right)), 2);

        // A clear column between the text and the arrow.
        bool gap = false;
        // Tries the five columns from 11 to 7 px left of the arrow's right end; one column without
        // strong ink is enough.
        for (int x = ink.right - 11; x <= ink.right - 7; ++x)
            gap = gap || strongestPixel (image, { x, 0, 1, 22 }).getAlpha() <= 100;
        EXPECT_TRUE (gap);

        // The triangle: its wide edge on top when it points down, at the bottom when up.
        int top = -1, bottom = -1;
        // Looks at the last seven inked columns, where the arrow is. The first row with ink
        // becomes top, the last one bottom.
        for (int y = 0; y < 22; ++y)
            if (ink.widthOfRow (image, ink.right - 6, y) > 0)
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        ASSERT_GE (top, 0);
        EXPECT_LE (bottom - top, 5);
        // For "down" the top row must be the wider one, for "up" the bottom row, so a triangle
        // drawn the wrong way round fails.
        const int topWidth = ink.widthOfRow (image, ink.right - 6, top), bottomWidth = ink.widthOfRow (image, ink.right - 6, bottom);
        if (juce::String (arrow) == "down")
            EXPECT_GT (topWidth, bottomWidth);
        else
            EXPECT_LT (topWidth, bottomWidth);
    }
}

//==============================================================================
struct ComboFixture : public ::testing::Test
{
    ComboFixture() { box.setSize (120, 22); }

    juce::Image paint()
    {
        auto image = blankImage (120, 22);
        juce::Graphics g (image);
        lf.drawComboBox (g, 120, 22, false, 0, 0, 120, 22, box);
        return image;
    }

    // The box's own gradient at the centre of row y, without overlays. Row 11 is 11.5 / 22 = 0.52
    // of the way down. The overlay tests lay their colours over this value.
    juce::Colour bodyAt (int y) const
    {
        return argb (0xff545459).interpolatedWith (argb (0xff44444a), ((float) y + 0.5f) / 22.0f);
    }

    OndrelLookAndFeel lf;
    juce::ComboBox box;
};

TEST_F (ComboFixture, DrawsItsGradientOutlineAndArrow)
{
    const auto image = paint();
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 11), bodyAt (11), 3);
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 0), argb (0xff151517), 2);
    EXPECT_COLOUR_NEAR (image.getPixelAt (111, 10), argb (0xffd8d8dc), 12) << "arrow";
    EXPECT_COLOUR_NEAR (image.getPixelAt (111, 14), bodyAt (14), 3) << "below the arrow's tip";
    // Covers x 86 to 107, the space just left of the arrow, where the count appears once it is
    // set.
    EXPECT_EQ (countPixelsNear (image, { 86, 0, 22, 22 }, argb (0xff9fbfea), 40), 0) << "no extra count";
}

TEST_F (ComboFixture, ADisabledBoxHasAGreyArrow)
{
    box.setEnabled (false);
    EXPECT_COLOUR_NEAR (paint().getPixelAt (111, 10), argb (0xff909098), 12);
}

TEST_F (ComboFixture, AnOpenEffectGetsABlueFillAndLightOutline)
{
    box.getProperties().set ("fxOpen", true);
    const auto image = paint();
    // The overlay's alpha falls from 0x8c (140) at the top to 0x4c (76) at the bottom, so at row
    // 11 it is about 106. It is worked out first and then laid over the body colour.
    const auto blue = argb (0x8c70a0e0).interpolatedWith (argb (0x4c70a0e0), 11.5f / 22.0f);
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 11), over (bodyAt (11), blue), 4);
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 0), argb (0xff87afe5), 10);
}

TEST_F (ComboFixture, ASelectedSwitchedOffSlotDrawsBothOverlaysDarkLast)
{
    box.getProperties().set ("slotSel", true);
    box.getProperties().set ("slotOff", 1);
    const auto image = paint();
    // The layers go body, blue, then black at 40 %. Swapping the last two would leave the blue
    // undimmed and give a lighter pixel.
    const auto expected = over (over (bodyAt (11), argb (0x7370a0e0)), juce::Colours::black.withAlpha (0.4f));
    EXPECT_COLOUR_NEAR (image.getPixelAt (30, 11), expected, 4);

    // A value of 0 must act like a missing property, so the drawing has to read the value and not
    // just test that it exists.
    box.getProperties().set ("slotOff", 0);
    EXPECT_COLOUR_NEAR (paint().getPixelAt (30, 11), over (bodyAt (11), argb (0x7370a0e0)), 4);
    EXPECT_COLOUR_NEAR (paint().getPixelAt (30, 0), over (argb (0xff151517), argb (0x7370a0e0)).interpolatedWith (argb (0xff98bbe8), 1.0f), 12);
}

TEST_F (ComboFixture, AnExtraCountShowsBeforeTheArrow)
{
    box.getProperties().set ("extraCount", 3);
    const auto image = paint();
    const auto ink = strongestPixel (image, { 86, 2, 22, 18 });
    // Small antialiased digits have few pixels of pure colour, hence the wide tolerance of 40 and
    // the low count.
    EXPECT_GT (countPixelsNear (image, { 86, 0, 22, 22 }, argb (0xff9fbfea), 40), 3);
    EXPECT_EQ (countPixelsNear (image, { 0, 0, 80, 22 }, argb (0xff9fbfea), 40), 0) << "right-aligned";
    juce::ignoreUnused (ink);
}

TEST_F (ComboFixture, NothingBelowOnePixel)
{
    auto image = blankImage (10, 10);
    juce::Graphics g (image);
    lf.drawComboBox (g, 0, 10, false, 0, 0, 0, 10, box);
    EXPECT_TRUE (isEmpty (image));
}

//==============================================================================
TEST (LabelPainting, FillsItsBackgroundAndHalvesTheTextWhenDisabled)
{
    OndrelLookAndFeel lf;
    juce::Label label ({}, "MMMMMM");
    label.setSize (100, 20);
    label.setColour (juce::Label::backgroundColourId, argb (0xff802020));
    label.setColour (juce::Label::textColourId, argb (0xff00ff00));

    auto image = blankImage (100, 20);
    {
        juce::Graphics g (image);
        lf.drawLabel (g, label);
    }
    // The extreme top right pixel is sampled: the background reaches the corner, with no rounding
    // and no margin.
    EXPECT_COLOUR_NEAR (image.getPixelAt (99, 0), argb (0xff802020), 1);
    EXPECT_GT (countPixelsNear (image, image.getBounds(), argb (0xff00ff00), 30), 0);

    label.setEnabled (false);
    // With no background behind it, the alpha found in the image is that of the text alone. Half
    // of 255 gives the 128 expected below.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    auto faded = blankImage (100, 20);
    {
        juce::Graphics g (faded);
        lf.drawLabel (g, label);
    }
    const auto ink = strongestPixel (faded, faded.getBounds());
    EXPECT_NEAR (ink.getAlpha(), 128, 8);
}

//==============================================================================
struct FaderFixture : public ::testing::Test
{
    FaderFixture() { slider.setSize (60, 300); }

    // The image is 300 px high whatever height is passed; the height sets just the track given to
    // the draw call, which lets a test try very short ones.
    juce::Image paint (float pos, int height = 300)
    {
        auto image = blankImage (60, 300);
        juce::Graphics g (image);
        lf.drawLinearSlider (g, 0, 0, 60, height, pos, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        return image;
    }

    // Grip lines in the lower half of the handle (the upper half also holds the top
    // highlight), found down the column x = 30: each run's thickness (summed coverage)
    // and centre.
    struct Line { float thickness, centre; };

    std::vector<Line> lowerGripLines (const juce::Image& image, float handleH, float pos)
    {
        const auto hy = pos - handleH / 2.0f + 0.5f;
        const auto body = argb (0xff1e1e22), grip = argb (0xff4a4a52);
        std::vector<Line> lines;
        float sum = 0.0f, moment = 0.0f;

        const auto bottom = hy + juce::jmax (handleH - 1.0f, 0.0f);

        // Begins two rows below the position, past the white centre line, and stops above the
        // handle's bottom outline, whose colour would be taken for a grip line.
        for (int y = (int) pos + 2; y <= (int) (bottom - 0.5f) - 1; ++y)
        {
            const auto c = image.getPixelAt (30, y);
            const auto cover = juce::jlimit (0.0f, 1.0f, ((float) c.getBlue() - (float) body.getBlue())
                                                              / ((float) grip.getBlue() - (float) body.getBlue()));
            // Coverage of 0.15 or less counts as body and ends a run, so rounding errors do not
            // join two lines.
            if (cover > 0.15f)
            {
                sum += cover;
                moment += cover * ((float) y + 0.5f);
            }
            else if (sum > 0.0f)
            {
                // Dividing the coverage-weighted sum of row centres by the total coverage gives
                // the line's centre.
                lines.push_back ({ sum, moment / sum });
                sum = moment = 0.0f;
            }
        }

        // Closes a run that reaches the last scanned row. For a height of 46 at 150 the scan ends
        // at row 171, where the third line has just begun.
        if (sum > 0.0f)
            lines.push_back ({ sum, moment / sum });

        return lines;
    }

    OndrelLookAndFeel lf;
    juce::Slider slider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
};

TEST_F (FaderFixture, DrawsTrackHandleAndCentreLine)
{
    const auto image = paint (150.0f);
    // A 6 px track around x 30 covers x 27 to 33, so column 29 is inside it and column 20 well
    // outside.
    EXPECT_COLOUR_NEAR (image.getPixelAt (29, 40), argb (0xff1a1a1e), 2) << "track";
    EXPECT_EQ (image.getPixelAt (20, 40).getAlpha(), 0) << "the track is 6 px wide";
    EXPECT_COLOUR_NEAR (image.getPixelAt (20, 147), argb (0xff1e1e22), 2) << "handle body";
    EXPECT_GT (image.getPixelAt (30, 149).getBrightness(), 0.6f) << "white centre line";
    // A 1 px outline centred on x 15.5 covers pixel 15 exactly. Pixel 14 therefore stays
    // transparent, and pixel 17 already shows the body.
    EXPECT_COLOUR_NEAR (image.getPixelAt (15, 147), argb (0xff5a5a62), 2) << "outline of a handle from x 15.5";
    EXPECT_COLOUR_NEAR (image.getPixelAt (44, 147), argb (0xff5a5a62), 2) << "to x 44.5";
    EXPECT_COLOUR_NEAR (image.getPixelAt (17, 147), argb (0xff1e1e22), 2);
    EXPECT_EQ (image.getPixelAt (14, 147).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (45, 147).getAlpha(), 0);
}

TEST_F (FaderFixture, ATallHandleHasThreeGripLinesSixApart)
{
    // No height property is set here, so 46 is the default handle height.
    const auto lines = lowerGripLines (paint (150.0f), 46.0f, 150.0f);
    ASSERT_EQ (lines.size(), 3u);

    // The outermost line touches the handle's outline, so its thickness is not measured.
    EXPECT_NEAR (lines[0].thickness, 1.8f, 0.2f);
    EXPECT_NEAR (lines[1].thickness, 1.8f, 0.2f);

    EXPECT_NEAR (lines[1].centre - lines[0].centre, 6.0f, 0.2f);
    // The first line lies 10 px below the position; with steps of 6 the others follow at 166 and
    // 172.
    EXPECT_NEAR (lines[0].centre, 160.0f, 0.2f);
}

TEST_F (FaderFixture, AHandleBelowFortyHasTwoThinnerLines)
{
    slider.getProperties().set ("faderHandleH", 39);
    const auto lines = lowerGripLines (paint (150.0f), 39.0f, 150.0f);
    ASSERT_EQ (lines.size(), 2u);

    for (const auto& l : lines)
        EXPECT_NEAR (l.thickness, 1.4f, 0.2f);

    EXPECT_NEAR (lines[1].centre - lines[0].centre, 4.5f, 0.2f);

    // A 39 px handle ends at y 169, so row 171 shows the track, whose blue is 0x1e. A grip line
    // there would bring it close to 0x52.
    EXPECT_LT (paint (150.0f).getPixelAt (30, 171).getBlue(), 0x30) << "no third line at cy + 22";

    // From 40 up the third line (cy + 19 + 3) is drawn, here just past the body's edge.
    slider.getProperties().set ("faderHandleH", 40);
    EXPECT_COLOUR_NEAR (paint (150.0f).getPixelAt (30, 171), argb (0xff4a4a52), 12);
}

TEST_F (FaderFixture, HandleWidthFollowsItsProperty)
{
    slider.getProperties().set ("faderHandleW", 20);
    // A 20 px handle around x 30 starts near x 20, so column 15, which the default handle covers,
    // is now empty.
    const auto image = paint (150.0f);
    EXPECT_EQ (image.getPixelAt (15, 150).getAlpha(), 0);
    EXPECT_COLOUR_NEAR (image.getPixelAt (22, 147), argb (0xff1e1e22), 2);
}

TEST_F (FaderFixture, ABadPositionOrAShortTrackDrawsNothing)
{
    // NaN and infinity are tried separately, because comparisons with NaN are false and a plain
    // range check could let it through.
    EXPECT_TRUE (isEmpty (paint (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (isEmpty (paint (std::numeric_limits<float>::infinity())));
    // These two lines pin the limit: a track 12 px high draws nothing, one of 13 px is drawn. Both
    // positions lie inside their tracks.
    EXPECT_TRUE (isEmpty (paint (6.0f, 12)));
    EXPECT_FALSE (isEmpty (paint (7.0f, 13)));
}

TEST (HorizontalSlider, DrawsItsTrackAndA21PixelHandle)
{
    OndrelLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 30);
    auto image = blankImage (200, 30);
    juce::Graphics g (image);
    lf.drawLinearSlider (g, 0, 0, 200, 30, 100.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);

    // Column 40 is far from the handle. The 5 px track is centred on y 15, so it spans 12.5 to
    // 17.5 and leaves row 10 empty.
    EXPECT_COLOUR_NEAR (image.getPixelAt (40, 15), argb (0xff1a1a1e), 2) << "track";
    EXPECT_EQ (image.getPixelAt (40, 10).getAlpha(), 0) << "5 px track";
    EXPECT_COLOUR_NEAR (image.getPixelAt (89, 8), argb (0xff5a5a62), 2) << "outline of a handle from x 89.5";
    EXPECT_COLOUR_NEAR (image.getPixelAt (110, 8), argb (0xff5a5a62), 2) << "to x 110.5";
    EXPECT_COLOUR_NEAR (image.getPixelAt (92, 8), argb (0xff1e1e22), 2) << "body between the grip lines";
    EXPECT_EQ (image.getPixelAt (88, 8).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (111, 8).getAlpha(), 0);
    // The grip line covers 0.6 of this pixel, so the expected colour is the body moved 60 %
    // towards the grip colour.
    EXPECT_COLOUR_NEAR (image.getPixelAt (91, 8), argb (0xff1e1e22).interpolatedWith (argb (0xff4a4a52), 0.6f), 4)
        << "grip line at x 91 (10.5 - 9.5 from the handle's left edge)";
    EXPECT_GT (image.getPixelAt (100, 15).getBrightness(), 0.6f) << "centre line";
}

TEST (OtherSliderStyles, AreDrawnByTheFramework)
{
    OndrelLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setSize (100, 20);
    auto image = blankImage (100, 20);
    juce::Graphics g (image);
    lf.drawLinearSlider (g, 0, 0, 100, 20, std::numeric_limits<float>::quiet_NaN(), 0.0f, 100.0f,
                         juce::Slider::LinearBar, slider);
    SUCCEED(); // no guard of ours applies to framework styles; drawing must simply not crash
}

//==============================================================================
struct KnobFixture : public ::testing::Test
{
    // Angles run clockwise from 12 o'clock. The sweep is 1.6 pi, or 288 degrees, and its middle is
    // 2 pi, so a proportion of 0.5 points straight up.
    static constexpr float start = pi * 1.2f, end = pi * 2.8f;

    // p is the value as a proportion of the sweep. A negative origin means there is none and the
    // arc begins at the start; otherwise the arc joins origin and p.
    juce::Image paintKnob (float r, float p, float origin, bool enabled = true, bool pressed = false, bool dimmed = false)
    {
        auto image = blankImage (80, 80);
        juce::Graphics g (image);
        drawKnobArc (g, { 40.0f, 40.0f }, r, start, end, p, origin, argb (0xff40c040), enabled, pressed, dimmed);
        return image;
    }

    // Samples the middle of the arc's stroke. For r 30 the stroke is 3.6 px wide and its centre
    // radius is 30 - 1.8 - 0.5 = 27.7; below a radius of about 16.7 the minimum width of 2
    // applies. Zero is at the top and y grows downwards, hence sine for x and minus cosine for y.
    static juce::Colour onArc (const juce::Image& image, float r, float angle)
    {
        const auto t = juce::jmax (0.12f * r, 2.0f);
        const auto ar = r - t / 2.0f - 0.5f;
        return image.getPixelAt ((int) std::floor (40.0f + ar * std::sin (angle)),
                                 (int) std::floor (40.0f - ar * std::cos (angle)));
    }
};

TEST_F (KnobFixture, TheValueArcRunsFromTheStartWithoutAnOrigin)
{
    const auto image = paintKnob (30.0f, 0.5f, -1.0f);
    // With the value at 0.5, the point at 0.25 lies on the coloured part and the one at 0.75 on
    // the bare track.
    EXPECT_COLOUR_NEAR (onArc (image, 30.0f, start + 0.25f * (end - start)), argb (0xff40c040), 30);
    EXPECT_COLOUR_NEAR (onArc (image, 30.0f, start + 0.75f * (end - start)), argb (0xff25252a), 12);
}

TEST_F (KnobFixture, TheValueArcRunsBetweenTheOriginAndTheValue)
{
    const auto image = paintKnob (30.0f, 0.25f, 0.5f); // value left of the centre mark
    // The coloured part spans 0.25 to 0.5. The samples are its middle, a point before the value
    // and a point beyond the origin, so an arc drawn from the start would fail.
    EXPECT_COLOUR_NEAR (onArc (image, 30.0f, start + 0.375f * (end - start)), argb (0xff40c040), 30);
    EXPECT_COLOUR_NEAR (onArc (image, 30.0f, start + 0.1f * (end - start)), argb (0xff25252a), 12);
    EXPECT_COLOUR_NEAR (onArc (image, 30.0f, start + 0.7f * (end - start)), argb (0xff25252a), 12);
}

TEST_F (KnobFixture, EndDotsAppearFromRadiusFourteen)
{
    const auto small = paintKnob (13.9f, 0.5f, -1.0f);
    const auto large = paintKnob (14.0f, 0.5f, -1.0f);
    // The value ends at 0.5, so the end angle shows bare track, with a brightness of about 0.16,
    // unless a dot lies on it.
    EXPECT_LT (onArc (small, 13.9f, end).getBrightness(), 0.3f);
    EXPECT_GT (onArc (large, 14.0f, end).getBrightness(), 0.55f);
    EXPECT_GT (onArc (large, 14.0f, start).getBrightness(), 0.55f);
}

TEST_F (KnobFixture, TheBodyIsAGreyGradientAndFadesWhenDisabledOrDimmed)
{
    // The pixel is level with the centre, where the gradient is halfway: (108 + 92) / 2 = 100. At
    // p 0 the pointer goes down and left, so it does not touch this point.
    const auto rest = paintKnob (30.0f, 0.0f, -1.0f).getPixelAt (30, 40);
    EXPECT_COLOUR_NEAR (rest, juce::Colour::fromRGB (100, 100, 108), 3);

    const auto pressed = paintKnob (30.0f, 0.0f, -1.0f, true, true).getPixelAt (30, 40);
    EXPECT_COLOUR_NEAR (pressed, juce::Colour::fromRGB (108, 108, 115), 3);

    // An alpha of 102 is 0.4 of 255 and 56 is 0.22 of it, so dimmed fades more strongly than
    // disabled.
    EXPECT_NEAR (paintKnob (30.0f, 0.0f, -1.0f, false).getPixelAt (30, 40).getAlpha(), 102, 2);
    EXPECT_NEAR (paintKnob (30.0f, 0.0f, -1.0f, false, false, true).getPixelAt (30, 40).getAlpha(), 56, 2);
}

TEST_F (KnobFixture, TheBodyGradientRunsBetweenItsKnownEnds)
{
    struct Row { bool pressed; juce::Colour top, bottom; };

    for (const auto& row : { Row { false, juce::Colour::fromRGB (108, 108, 116), juce::Colour::fromRGB (92, 92, 100) },
                             Row { true, juce::Colour::fromRGB (116, 116, 123), juce::Colour::fromRGB (100, 100, 107) } })
    {
        // r 30: body radius 0.86 x 27.7, from y 16.18 to 63.82 around the centre (40, 40).
        const auto image = paintKnob (30.0f, 0.0f, -1.0f, true, row.pressed);
        const auto top = 40.0f - 0.86f * 27.7f, height = 2.0f * 0.86f * 27.7f;
        // Row 18 is (18.5 - 16.18) / 47.64 = 0.05 of the way down and row 62 is 0.97, so both
        // samples sit close to an end of the gradient.
        auto expectedAt = [&] (int y) { return row.top.interpolatedWith (row.bottom, ((float) y + 0.5f - top) / height); };

        EXPECT_COLOUR_NEAR (image.getPixelAt (40, 18), expectedAt (18), 2);
        EXPECT_COLOUR_NEAR (image.getPixelAt (40, 62), expectedAt (62), 2);
        // Checks the sample point itself: row 62 must be near enough to the bottom for its colour
        // to stand for the end colour.
        EXPECT_COLOUR_NEAR (expectedAt (62), row.bottom, 2);
    }
}

TEST_F (KnobFixture, ThePointerPointsAtTheValue)
{
    const auto image = paintKnob (30.0f, 0.5f, -1.0f); // straight up
    EXPECT_GT (image.getPixelAt (40, 26).getBrightness(), 0.7f) << "pointer above the centre";
    EXPECT_LT (image.getPixelAt (40, 50).getBrightness(), 0.5f) << "not below it";
}

TEST (RotarySlider, ASymmetricRangeDrawsFromZero)
{
    OndrelLookAndFeel lf;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (-1.0, 1.0);
    slider.setSize (82, 82);
    const auto start = pi * 1.2f, end = pi * 2.8f;

    auto image = blankImage (82, 82);
    juce::Graphics g (image);
    // The proportion is passed directly and the slider's own value is not set. Zero lies at
    // proportion 0.5 of the range -1 to 1, so the arc must cover 0.5 to 0.75.
    lf.drawRotarySlider (g, 0, 0, 82, 82, 0.75f, start, end, slider);

    // centre (41, 41), radius 40: arc radius 40 - 2.4 - 0.5
    auto at = [&] (float proportion)
    {
        const auto a = start + proportion * (end - start);
        const auto ar = 40.0f - 2.4f - 0.5f;
        return image.getPixelAt ((int) std::floor (41.0f + ar * std::sin (a)), (int) std::floor (41.0f - ar * std::cos (a)));
    };

    EXPECT_COLOUR_NEAR (at (0.62f), argb (0xff40c040), 30);
    EXPECT_COLOUR_NEAR (at (0.35f), argb (0xff25252a), 12) << "nothing between the start and zero";
    EXPECT_COLOUR_NEAR (at (0.9f), argb (0xff25252a), 12);
}

TEST (RotarySlider, ArcFromEndRunsFromTheValueToTheEnd)
{
    OndrelLookAndFeel lf;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setSize (82, 82);
    // With this property the arc covers 0.5 to 1 instead of 0 to 0.5, so the two samples swap the
    // colours they would normally have.
    slider.getProperties().set ("arcFromEnd", true);
    const auto start = pi * 1.2f, end = pi * 2.8f;

    auto image = blankImage (82, 82);
    juce::Graphics g (image);
    lf.drawRotarySlider (g, 0, 0, 82, 82, 0.5f, start, end, slider);

    auto at = [&] (float proportion)
    {
        const auto a = start + proportion * (end - start);
        const auto ar = 40.0f - 2.4f - 0.5f;
        return image.getPixelAt ((int) std::floor (41.0f + ar * std::sin (a)), (int) std::floor (41.0f - ar * std::cos (a)));
    };

    EXPECT_COLOUR_NEAR (at (0.75f), argb (0xff40c040), 30);
    EXPECT_COLOUR_NEAR (at (0.25f), argb (0xff25252a), 12);
}

TEST (RotarySlider, ALivePropertyAddsAnOrangeDot)
{
    OndrelLookAndFeel lf;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (82, 82);
    const auto start = pi * 1.2f, end = pi * 2.8f;

    auto paint = [&]
    {
        auto image = blankImage (82, 82);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, 82, 82, 0.0f, start, end, slider);
        return image;
    };

    // The count without the property must be zero, or a later match could come from something
    // other than the dot.
    EXPECT_EQ (countPixelsNear (paint(), { 0, 0, 82, 82 }, argb (0xffff9f1c), 20), 0);

    slider.getProperties().set ("liveProp", 0.5);
    const auto image = paint();
    // The dot sits on the arc's centre radius, about 37 px, and 0.5 is straight up, so its centre
    // is near y 4.
    EXPECT_COLOUR_NEAR (image.getPixelAt (41, 41 - 37), argb (0xffff9f1c), 20) << "at the top of the arc";

    slider.getProperties().set ("liveProp", 7.0); // clamped to the end
    // The clamped dot moves to the end angle at the lower right. Without clamping or hiding, an
    // angle past the end could bring it back to the area searched here.
    EXPECT_EQ (countPixelsNear (paint(), { 36, 0, 10, 10 }, argb (0xffff9f1c), 20), 0);
}

//==============================================================================
TEST (TableHeaderPainting, FillsDrawsTheBottomLineAndColumnDividers)
{
    OndrelLookAndFeel lf;
    juce::TableHeaderComponent header;
    header.addColumn ("Name", 1, 50);
    header.addColumn ("Hidden", 2, 30);
    header.addColumn ("Size", 3, 80);
    header.setColumnVisible (2, false);
    header.setSize (200, 20);

    auto image = blankImage (200, 20);
    juce::Graphics g (image);
    lf.drawTableHeaderBackground (g, header);

    EXPECT_COLOUR_NEAR (image.getPixelAt (10, 10), argb (0xff2a2a2e), 1);
    EXPECT_COLOUR_NEAR (image.getPixelAt (10, 19), argb (0xff151517), 1);
    // The first column covers x 0 to 49, so its divider takes the last pixel, 49. With the hidden
    // one skipped, the third covers 50 to 129. Had the hidden column counted, there would be a
    // divider at 79.
    EXPECT_COLOUR_NEAR (image.getPixelAt (49, 10), argb (0xff151517), 1);
    EXPECT_COLOUR_NEAR (image.getPixelAt (49, 2), argb (0xff2a2a2e), 1) << "dividers start at y 3";
    EXPECT_COLOUR_NEAR (image.getPixelAt (49, 3), argb (0xff151517), 1);
    EXPECT_COLOUR_NEAR (image.getPixelAt (49, 17), argb (0xff2a2a2e), 1) << "and end 3 px above the bottom";
    EXPECT_COLOUR_NEAR (image.getPixelAt (129, 10), argb (0xff151517), 1) << "hidden columns are skipped";
    EXPECT_COLOUR_NEAR (image.getPixelAt (79, 10), argb (0xff2a2a2e), 1);
}

//==============================================================================
struct ProgressFixture : public ::testing::Test
{
    // Returns the bar's length as the number of blue pixels along the middle row. The 201 by 21
    // image leaves a drawn area of 200 by 20, and the painted image is kept in lastImage for
    // further checks.
    int barPixelsInRow (double progress)
    {
        OndrelLookAndFeel lf;
        juce::ProgressBar bar (value);
        auto image = blankImage (201, 21);
        juce::Graphics g (image);
        lf.drawProgressBar (g, bar, 201, 21, progress, {});
        lastImage = image;
        return countPixelsNear (image, { 0, 10, 201, 1 }, over (argb (0xff333338), argb (0xd970a0e0)), 6);
    }

    // ProgressBar keeps a reference to this, so it has to outlive the bar. The progress that is
    // drawn comes from the argument of drawProgressBar.
    double value = 0.0;
    juce::Image lastImage;
};

TEST_F (ProgressFixture, AnEmptyBarIsStillAsWideAsItIsHigh)
{
    const auto n = barPixelsInRow (0.0); // w 200, h 20: bar 16 high, so 16 wide
    EXPECT_NEAR (n, 16, 1);
    EXPECT_COLOUR_NEAR (lastImage.getPixelAt (100, 10), argb (0xff333338), 1);
    EXPECT_COLOUR_NEAR (lastImage.getPixelAt (100, 0), argb (0xff55555c), 2) << "outline";
}

TEST_F (ProgressFixture, ADeterminateBarGrowsWithProgress)
{
    // A full bar is 196 px, the width of 200 less 2 px at either end, and half of that is 98.
    EXPECT_NEAR (barPixelsInRow (0.5), 98, 1);
    EXPECT_NEAR (barPixelsInRow (1.0), 196, 1);
}

TEST_F (ProgressFixture, OutOfRangeProgressSweepsAQuarterWidth)
{
    // Values below 0 and above 1 both select the sweeping bar, a quarter of 196 px wide. The count
    // does not depend on where the sweep happens to be.
    for (auto p : { -1.0, 1.5 })
        EXPECT_NEAR (barPixelsInRow (p), 49, 2) << p;
}

TEST (ProgressSweep, CrossesTheBarOnceEvery1667Ms)
{
    // w 200, h 20: the sweeping bar is 49 wide and starts at 2.5 + f x 147.
    struct Row { double ms; int firstX; };

    // f is the time modulo 1667 ms, divided by 1667, and 147 is the free way, 196 - 49. For 1000
    // ms f is 0.6, so the bar starts at 2.5 + 88.2 = 90.7 and its first full pixel is 91. For 3667
    // ms the remainder is 333 ms, which gives 31.9 and pixel 32.
    for (const auto row : { Row { 0.0, 3 }, Row { 1000.0, 91 }, Row { 1666.0, 149 }, Row { 1667.0, 3 },
                            Row { 2000.0 + 1667.0, 32 } })
    {
        // A clock set by hand fixes the phase of the sweep. It is declared before the
        // look-and-feel that uses it, so it is destroyed after it.
        ManualClock clock;
        clock.setMillis (row.ms);
        OndrelLookAndFeel lf (clock);
        double value = -1.0;
        juce::ProgressBar bar (value);
        auto image = blankImage (201, 21);
        juce::Graphics g (image);
        lf.drawProgressBar (g, bar, 201, 21, -1.0, {});

        const auto blue = over (argb (0xff333338), argb (0xd970a0e0));
        int first = -1, count = 0;

        for (int x = 0; x < 201; ++x)
        {
            if (near (image.getPixelAt (x, 10), blue, 6))
            {
                if (first < 0)
                    first = x;

                ++count;
            }
        }

        EXPECT_NEAR (first, row.firstX, 1) << row.ms << " ms";
        // A 49 px bar starting at 2.5 ends at 51.5. Its two end pixels are half covered and miss
        // the colour, which leaves 48.
        EXPECT_NEAR (count, 48, 2) << row.ms << " ms";
    }
}

//==============================================================================
TEST (PanelCard, FillsARoundedCardWithAnOutline)
{
    auto image = blankImage (100, 60);
    juce::Graphics g (image);
    drawPanelCard (g, { 0.0f, 0.0f, 100.0f, 60.0f });

    EXPECT_COLOUR_NEAR (image.getPixelAt (50, 30), argb (0xff2a2a2e), 1);
    EXPECT_COLOUR_NEAR (image.getPixelAt (50, 0), argb (0xff151517), 2);
    EXPECT_COLOUR_NEAR (image.getPixelAt (0, 30), argb (0xff151517), 2);
    // A small alpha is allowed here, because the antialiased curve may touch the corner pixel.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 40) << "rounded corner";
}

TEST (PopupMenuPainting, TheBackgroundIsTheMenuColour)
{
    OndrelLookAndFeel lf;
    auto image = blankImage (50, 50);
    juce::Graphics g (image);
    lf.drawPopupMenuBackground (g, 50, 50);
    EXPECT_COLOUR_NEAR (image.getPixelAt (25, 25), argb (0xff2a2a2e), 1);
    // Unlike the panel card, the menu fills its corner pixel too.
    EXPECT_COLOUR_NEAR (image.getPixelAt (0, 0), argb (0xff2a2a2e), 1);
}

TEST (PopupMenuPainting, AHighlightedItemUsesTheHighlightColour)
{
    OndrelLookAndFeel lf;
    auto image = blankImage (200, 30);
    juce::Graphics g (image);
    lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, false, false, "Item", {}, nullptr, nullptr);
    // The item has 6000 pixels; asking for 1000 leaves room for margins and text while ruling out
    // a mere outline, which would have about 460.
    EXPECT_GT (countPixelsNear (image, { 0, 0, 200, 30 }, argb (0xff5a5a62), 2), 1000);
}

} // namespace
} // namespace ondrel::test
