/*
 * Checks the channel icons from id lookup to painted pixels. Ids are first mapped to families,
 * names and catalogue groups; then icons are rendered into transparent images, where helpers
 * measure the painted bounds and the strongest colour instead of comparing reference pictures.
 * Further cases pin the cached drawings and the fit that evens out the visual size of icons. The
 * last group applies icons to real strips and follows the strip's name, its default icon and its
 * painting.
 */
#include "StripTestSupport.h"

#include "strip/widgets/ChannelIcons.h"
#include "strip/StripSelection.h"

#include <gtest/gtest.h>

#include <set>

namespace ondrel::test
{
namespace
{
using Kind = ChannelIcons::Kind;
using Type = ChannelStrip::ChannelType;

/** The bounds of the pixels whose alpha is above `threshold`; empty when there are none. */
juce::Rectangle<int> inkBounds (const juce::Image& image, int threshold = 0)
{
    // The limits start inverted, so the first counted pixel sets all four, and an untouched maxX
    // of -1 means no ink.
    int minX = image.getWidth(), maxX = -1, minY = image.getHeight(), maxY = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > threshold)
            {
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y);
                maxY = juce::jmax (maxY, y);
            }

    // Right and bottom are exclusive, hence the + 1: a single pixel at (3, 5) gives a 1 x 1
    // rectangle.
    return maxX < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (minX, minY, maxX + 1, maxY + 1);
}

juce::Image render (int id, int width, int height, juce::Colour colour, bool fitted = false)
{
    // The image starts cleared to transparent, so any alpha found later was painted by the icon.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    if (fitted)
        drawChannelIconFitted (g, id, area, colour);
    else
        drawChannelIcon (g, id, area, colour);

    return image;
}

/** The most opaque pixel of an image (unpremultiplied). */
juce::Colour strongestPixel (const juce::Image& image)
{
    // Antialiased edges are blends, so the most opaque pixel is the best witness of the colour
    // used. With no ink the result stays transparent black, and on a tie the first pixel in row
    // order wins.
    juce::Colour best (0x00000000);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > best.getAlpha())
                best = c;

    return best;
}

TEST (ChannelIconTableTest, IdsMapToTheirFamiliesAndPictureCells)
{
    struct Row { int id; Kind kind; int column, row; };
    // Rows sit on both sides of each family border: 1 to 78 line, 79 to 147 picture, 148 to 187
    // filled. Picture cells run ten to a row, so 147 is 68 places after 79 and lands in column 8,
    // row 6. Other ids report cell 0, 0.
    const Row rows[] = {
        { -1, Kind::none, 0, 0 },   { 0, Kind::none, 0, 0 },       { 1, Kind::line, 0, 0 },
        { 78, Kind::line, 0, 0 },   { 79, Kind::picture, 0, 0 },   { 88, Kind::picture, 9, 0 },
        { 89, Kind::picture, 0, 1 }, { 147, Kind::picture, 8, 6 }, { 148, Kind::filled, 0, 0 },
        { 187, Kind::filled, 0, 0 }, { 188, Kind::none, 0, 0 },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        EXPECT_EQ (ChannelIcons::kindOf (r.id), r.kind);
        const auto cell = ChannelIcons::pictureCell (r.id);
        EXPECT_EQ (cell.column, r.column);
        EXPECT_EQ (cell.row, r.row);

        if (r.kind == Kind::picture)
        {
            // The drawing lies inside its 96 x 96 cell.
            EXPECT_FALSE (cell.area.isEmpty());
            EXPECT_TRUE (juce::Rectangle<int> (96, 96).contains (cell.area));
        }
    }
}

TEST (ChannelIconTableTest, NamesFollowTheTablesAndUnknownIdsAreNone)
{
    // Names are not unique: 5 and 88 are both "Kick", so a name alone cannot identify an icon.
    const std::pair<int, const char*> names[] = {
        { 0, "None" },        { 1, "Vocal" },          { 5, "Kick" },        { 11, "Group" },
        { 12, "FX" },         { 78, "Tom 2" },         { 79, "Female Voc" }, { 88, "Kick" },
        { 89, "Snare" },      { 147, "Sub Mix" },      { 148, "Conga" },     { 177, "Delay Dotted 1/8" },
        { 187, "Sample Pad" }, { 188, "None" },        { -5, "None" },       { 100000, "None" },
    };

    for (const auto& [id, name] : names)
        EXPECT_EQ (iconName (id), name) << id;

    for (int id = 1; id <= ChannelIcons::numIcons; ++id)
        EXPECT_NE (iconName (id), "None") << id;
}

TEST (ChannelIconCatalogueTest, ThirteenGroupsHoldEveryPictureAndFilledIconOnceThenTheLineIcons)
{
    const auto& catalogue = stripIconCatalogue();
    // ASSERT rather than EXPECT, because the lines below index into the catalogue and would run
    // past a shorter one.
    ASSERT_EQ (catalogue.size(), 14u);   // no "Other": every name finds its icon
    EXPECT_EQ (catalogue.front().title, "Vocal - solo");
    EXPECT_EQ (catalogue.front().ids, (std::vector<int> { 79, 80, 81, 82, 84, 87 }));
    EXPECT_EQ (catalogue[12].title, "FX and utility");

    // A multiset keeps duplicates. The total of 109 is 69 pictures plus 40 filled icons, so with
    // each id counted once there is no room for a repeat or a stray line icon.
    std::multiset<int> grouped;
    for (size_t i = 0; i < 13; ++i)
        grouped.insert (catalogue[i].ids.begin(), catalogue[i].ids.end());

    EXPECT_EQ (grouped.size(), 109u);
    for (int id = ChannelIcons::firstPicture; id <= ChannelIcons::numIcons; ++id)
        EXPECT_EQ (grouped.count (id), 1u) << id;

    EXPECT_EQ (catalogue.back().title, "Line icons");
    ASSERT_EQ (catalogue.back().ids.size(), 78u);
    for (int i = 0; i < 78; ++i)
        EXPECT_EQ (catalogue.back().ids[(size_t) i], i + 1);

    // The same address on a second call shows that the catalogue is not rebuilt, so references
    // into it can be kept between calls.
    EXPECT_EQ (&stripIconCatalogue(), &catalogue);
}

TEST (ChannelIconDrawingTest, EveryIconDrawsSomethingAndOtherIdsNothing)
{
    for (int id = 1; id <= ChannelIcons::numIcons; ++id)
    {
        // Threshold 40 ignores faint edges, so the 8 pixel minimum has to be met by clearly
        // visible ink.
        const auto bounds = inkBounds (render (id, 48, 48, juce::Colour (0xffffffff)), 40);
        EXPECT_GE (bounds.getWidth(), 8) << id << " " << iconName (id);
        EXPECT_GE (bounds.getHeight(), 8) << id << " " << iconName (id);
    }

    for (int id : { -1, 0, 188 })
    {
        // Here the threshold is 0, so even the faintest pixel fails, in the plain and in the
        // fitted drawing.
        EXPECT_TRUE (inkBounds (render (id, 48, 48, juce::Colour (0xffffffff))).isEmpty()) << id;
        EXPECT_TRUE (inkBounds (render (id, 48, 48, juce::Colour (0xffffffff), true)).isEmpty()) << id;
    }
}

TEST (ChannelIconDrawingTest, DrawsIntoTheLargestCentredSquare)
{
    // A 40 x 20 area: the centred 20 x 20 square, for every family.
    for (int id : { 5, 88, 187 })
    {
        const auto bounds = inkBounds (render (id, 40, 20, juce::Colour (0xffffffff)));
        EXPECT_GE (bounds.getX(), 10) << id;
        EXPECT_LE (bounds.getRight(), 30) << id;
    }

    // Filled icons keep 4 % of the side free all round.
    for (int id = ChannelIcons::firstFilled; id <= ChannelIcons::numIcons; ++id)
        EXPECT_TRUE (juce::Rectangle<int> (4, 4, 92, 92).contains (inkBounds (render (id, 100, 100, juce::Colour (0xffffffff)))))
            << id;
}

TEST (ChannelIconDrawingTest, ColoursWithoutAlphaDrawInTheDefaultColourAndSvgIconsAreOpaque)
{
    // Alpha 0 alone selects the default colour; an alpha of 1 is already kept as given.
    EXPECT_EQ (ChannelIcons::effectiveColour (juce::Colour (0x00ff0000)).getARGB(), 0xffcfd3dbu);
    EXPECT_EQ (ChannelIcons::effectiveColour (juce::Colour (0x01ff0000)).getARGB(), 0x01ff0000u);
    // The SVG text carries no alpha, which is why line and filled icons come out opaque further
    // down. Single digit channels keep their leading zero, as 0a does here.
    EXPECT_EQ (ChannelIcons::svgColourText (juce::Colour (0x800a0bcd)), "#0A0BCD");

    EXPECT_TRUE (nearColour (strongestPixel (render (187, 48, 48, juce::Colour (0x00000000))), juce::Colour (0xffcfd3db)));

    // Half-transparent red: line and filled icons opaque red, pictures half transparent.
    const juce::Colour halfRed (0x80ff0000);
    for (int id : { 5, 150 })
        EXPECT_TRUE (nearColour (strongestPixel (render (id, 48, 48, halfRed)), juce::Colour (0xffff0000))) << id;

    const auto picture = strongestPixel (render (88, 48, 48, halfRed));
    // The margins allow for rounding when premultiplied 8-bit pixels are converted back.
    EXPECT_NEAR (picture.getAlpha(), 128, 3);
    EXPECT_GE (picture.getRed(), 250);
    EXPECT_LE (picture.getGreen(), 3);
}

TEST (ChannelIconDrawingTest, TintedPicturesTakeTheSheetAlphaTimesTheColourAlpha)
{
    const auto opaque = tintedSheetIcon (88, juce::Colour (0xff40c080));
    ASSERT_TRUE (opaque.isValid());
    EXPECT_EQ (opaque.getBounds(), juce::Rectangle<int> (ChannelIcons::pictureCell (88).area.getWidth(),
                                                         ChannelIcons::pictureCell (88).area.getHeight()));
    EXPECT_FALSE (inkBounds (opaque).isEmpty());
    EXPECT_TRUE (nearColour (strongestPixel (opaque), juce::Colour (0xff40c080)));

    const auto half = tintedSheetIcon (88, juce::Colour (0x8040c080));
    for (int y = 0; y < opaque.getHeight(); y += 3)
        for (int x = 0; x < opaque.getWidth(); x += 3)
            EXPECT_NEAR (half.getPixelAt (x, y).getAlpha(), opaque.getPixelAt (x, y).getAlpha() * 128 / 255, 1);

    // Only picture ids have a cell in the sheet, so a line icon yields an invalid image.
    EXPECT_FALSE (tintedSheetIcon (5, juce::Colour (0xffffffff)).isValid());
}

TEST (ChannelIconDrawingTest, DrawingsAreBuiltOncePerIdAndColour)
{
    const auto* white = strokeIconDrawable (5, juce::Colour (0xffffffff));
    ASSERT_NE (white, nullptr);
    // Equal pointers prove reuse. The colour is part of the lookup, so green gets a drawing of its
    // own.
    EXPECT_EQ (strokeIconDrawable (5, juce::Colour (0xffffffff)), white);
    EXPECT_NE (strokeIconDrawable (5, juce::Colour (0xff00ff00)), white);
    // Colour 0 and the default colour are the same drawing.
    EXPECT_EQ (filledIconDrawable (150, juce::Colour (0x00000000)), filledIconDrawable (150, juce::Colour (0xffcfd3db)));
}

TEST (ChannelIconFitTest, TheFitRuleScalesByTheInkArea)
{
    struct Case { const char* what; juce::Rectangle<int> ink; float scale, offsetX, offsetY; };
    // The cases fit a scale of 0.74 divided by the square root of the ink's share of the image,
    // limited to 1.5 and to 0.96 divided by the longer side's share. The 96 x 24 bar covers a
    // quarter, which gives 0.74 / 0.5 = 1.48, but its full width holds it to 0.96. Offsets are the
    // ink centre's distance from the image centre as a fraction of the side: (12 - 48) / 96 =
    // -0.375.
    const Case cases[] = {
        { "no ink", {}, 1.0f, 0.0f, 0.0f },
        { "full ink", { 0, 0, 96, 96 }, 0.74f, 0.0f, 0.0f },
        { "centred 48 square", { 24, 24, 48, 48 }, 1.48f, 0.0f, 0.0f },
        { "a dot", { 47, 47, 2, 2 }, 1.5f, 0.0f, 0.0f },
        { "wide bar at the top", { 0, 0, 96, 24 }, 0.96f, 0.0f, -0.375f },
        { "large square in a corner", { 0, 0, 90, 90 }, 0.74f / (90.0f / 96.0f), -1.0f / 32.0f, -1.0f / 32.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh image per case, so ink from one case cannot widen the next.
        juce::Image image (juce::Image::ARGB, 96, 96, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillRect (c.ink);
            // The cast picks the 0 to 255 overload of withAlpha; the float one takes 0 to 1. If
            // this bottom row counted, the dot's ink would stretch across the full width.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 40));   // too faint to count
            g.fillRect (0, 95, 96, 1);
        }

        const auto fit = ChannelIcons::opticalFitOfImage (image);
        EXPECT_NEAR (fit.scale, c.scale, 1.0e-4f);
        EXPECT_NEAR (fit.offsetX, c.offsetX, 1.0e-4f);
        EXPECT_NEAR (fit.offsetY, c.offsetY, 1.0e-4f);
    }
}

TEST (ChannelIconFitTest, FittedDrawingCentresTheInkInTheArea)
{
    for (int id : { 7, 88, 160 })
    {
        const auto fit = iconOpticalFit (id);
        EXPECT_GE (fit.scale, 0.7f);
        EXPECT_LE (fit.scale, 1.5f);
        const auto ink = inkBounds (render (id, 96, 96, juce::Colour (0xffffffff), true), 40);
        EXPECT_NEAR (ink.toFloat().getCentreX(), 48.0f, 2.5f) << id;
        EXPECT_NEAR (ink.toFloat().getCentreY(), 48.0f, 2.5f) << id;
        // The longer side may fill 0.96 of the area, about 92 of 96 pixels; the rest up to 94 is
        // room for antialiased edges.
        EXPECT_LE (juce::jmax (ink.getWidth(), ink.getHeight()), 94) << id;
    }
}

TEST (ApplyIconTest, TheNameFollowsTheIconUntilTheUserRenamesTheStrip)
{
    StripArea area;
    auto& s = area.add (Type::audio, 3);
    ASSERT_EQ (s.channelName, "Audio 3");

    // The name is replaced while it equals the default or the current icon's name, so "Audio 3"
    // gives way to "Snare" and "Snare" to "Violin".
    applyIcon (s, 89);
    EXPECT_EQ (s.icon, 89);
    EXPECT_EQ (s.channelName, "Snare");

    applyIcon (s, 124);
    EXPECT_EQ (s.channelName, "Violin");

    s.setChannelName ("Lead");
    applyIcon (s, 88);
    EXPECT_EQ (s.icon, 88);
    EXPECT_EQ (s.channelName, "Lead");

    // Typing the current icon's own name counts as following it again, so removing the icon brings
    // back the default name, with the strip's number.
    s.setChannelName ("Kick");
    applyIcon (s, 0);
    EXPECT_EQ (s.icon, 0);
    EXPECT_EQ (s.channelName, "Audio 3");

    // From no icon, a name that is neither the default nor an icon's stays.
    s.setChannelName ("Kick");
    applyIcon (s, 5);
    EXPECT_EQ (s.channelName, "Kick");
    s.setChannelName ("Talk");
    applyIcon (s, 145);
    EXPECT_EQ (s.channelName, "Talk");
}

TEST (ApplyIconTest, NewStripsCarryTheirTypesIcon)
{
    StripArea area;
    // Audio strips start without an icon; the ids for aux and group are the icons named "FX" and
    // "Group".
    const std::pair<Type, int> defaults[] = { { Type::audio, 0 }, { Type::instrument, 4 }, { Type::aux, 12 },
                                              { Type::group, 11 }, { Type::master, 8 } };
    for (const auto& [type, icon] : defaults)
        EXPECT_EQ (area.add (type, 1).icon, icon);
}

TEST (ApplyIconTest, TheStripPaintsItsIconInTheIconBox)
{
    StripArea area;
    auto& s = area.add (Type::audio, 1);
    // Copied before any icon is applied, so both counts scan the same pixels.
    const auto box = s.areas.icon;
    ASSERT_FALSE (box.isEmpty());

    const auto countDefaultColour = [&s, box]
    {
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        // Painting straight into an image needs no window, and it leaves child components out.
        s.paint (g);
        int n = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                n += nearColour (image.getPixelAt (x, y), juce::Colour (ChannelIcons::defaultColour), 12) ? 1 : 0;
        return n;
    };

    // The zero baseline shows that nothing else in the box comes near the default colour, so the
    // later count must come from the icon.
    EXPECT_EQ (countDefaultColour(), 0);
    applyIcon (s, 187);
    EXPECT_GT (countDefaultColour(), 40);
}

} // namespace
} // namespace ondrel::test
