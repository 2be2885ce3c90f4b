/*
 * Paints a strip's face, the layer over its children and its meter overlay into images, and
 * compares pixels or whole rectangles with expected colours; captions, default names, scroll marks
 * and bar heights are checked as plain values. PaintRig builds the strip at a fixed size, so the
 * coordinates written out in the tests hold for that layout and must change with it. An image does
 * not follow later changes, so tests set the strip's fields and then paint again. The hue helpers
 * serve text and blended edges, where an exact colour cannot be named.
 */
#include "StripTestSupport.h"

#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripDragStates.h"
#include "strip/StripPainting.h"
#include "strip/state/ValueScales.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;
using R = juce::Rectangle<int>;

// Expected colours are written out here as numbers, so a changed colour in the strip's painting
// makes these tests fail.
const juce::Colour background (0xff3f3f44), panel (0xff333338), edge (0xff151517), blue (0xff70a0e0),
                   orange (0xffe09040);

/** A strip of `type`, `width` x `height` wide, in a parent, at the configured width 100. */
struct PaintRig
{
    // The default width is set outside the strip and would carry over from an earlier test, so it
    // is put to 100 before the strip is built. The bounds come last and may give another width,
    // such as 57, while the default stays 100.
    explicit PaintRig (Type type = Type::audio, int width = 100, int height = 880)
    {
        setDefaultStripWidth (100);
        strip = std::make_unique<ChannelStrip> (type, 1);
        parent.setBounds (0, 0, 400, 1000);
        parent.addAndMakeVisible (*strip);
        strip->setBounds (0, 0, width, height);
    }

    ~PaintRig()
    {
        // The drag state is shared and outlives the rig, and a test may have pointed it at this
        // strip. It is reset first so that it holds no pointer to a destroyed strip.
        insertDragState().reset();
        strip.reset();
    }

    /** The strip face alone (no children), or what paintOverChildren adds, on an opaque
        black image. */
    juce::Image render (bool overChildren)
    {
        juce::Image image (juce::Image::ARGB, strip->getWidth(), strip->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);

        if (overChildren)
            strip->paintOverChildren (g);
        else
            strip->paint (g);

        return image;
    }

    juce::Image face() { return render (false); }
    juce::Image overChildren() { return render (true); }

    juce::Component parent;
    std::unique_ptr<ChannelStrip> strip;
};

/** Whether any pixel of `area` is near `colour`. */
bool anyPixel (const juce::Image& image, R area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (nearColour (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

/** Whether any pixel of `area` with at least half its alpha has the hue `test` asks for. */
template <typename Test>
bool anyPixelWhere (const juce::Image& image, R area, Test test)
{
    // A pixel's colour is read without its alpha, so a nearly transparent edge pixel can still
    // show a strong hue. The limit of 128 drops such pixels. On the opaque images from PaintRig it
    // changes nothing; it matters for the overlay, which is painted on a transparent one.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() >= 128 && test ((int) c.getRed(), (int) c.getGreen(), (int) c.getBlue()))
                return true;

    return false;
}

bool anyOrange (const juce::Image& image, R area)
{
    // The orange 0xffe09040 has red 224, green 144 and blue 64 and passes both tests. White and
    // grey fail since their red and blue are equal, but a red such as 0xffe04040 passes as well.
    return anyPixelWhere (image, area, [] (int r, int g, int b) { return r > b + 60 && r > g; });
}

bool anyBlue (const juce::Image& image, R area)
{
    // The accent blue has blue 224 against red 112, well over the margin of 60. Green is not
    // looked at.
    return anyPixelWhere (image, area, [] (int r, int, int b) { return b > r + 60; });
}

bool anyRed (const juce::Image& image, R area)
{
    // Red must lead both other channels by more than 80. 0xffe04040 leads by 160, while the orange
    // leads green by exactly 80 and so does not count as red.
    return anyPixelWhere (image, area, [] (int r, int g, int b) { return r > g + 80 && r > b + 80; });
}

bool anyWhite (const juce::Image& image, R area)
{
    return anyPixelWhere (image, area, [] (int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
}

/** Whether every pixel of `area` is near `colour`. */
bool allPixels (const juce::Image& image, R area, juce::Colour colour, int tolerance = 2)
{
    // Right and bottom edges are exclusive, as in the helpers above. An empty area gives true
    // here, whereas the searching helpers give false for it.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! nearColour (image.getPixelAt (x, y), colour, tolerance))
                return false;

    return true;
}

//==============================================================================
TEST (StripPaintTest, BrighteningFollowsTheFrameworkRule)
{
    // A channel c becomes 255 - (255 - c) / (1 + amount), cut to a whole number. For 0x3f, which
    // is 63, and 0.4 that is 255 - 192 / 1.4 = 117.86, so 117 or 0x75. The first result is the
    // background expected of a selected strip further down.
    EXPECT_EQ (background.brighter (0.4f).getARGB(), 0xff757579u);
    EXPECT_EQ (blue.brighter (0.6f).getARGB(), 0xffa5c3ebu);
}

TEST (StripPaintTest, CaptionsFollowTheWidthAndType)
{
    const auto at57 = stripCaptions ((int) Type::audio, 57);
    const juce::StringArray narrow { at57.preset, at57.input, at57.filter, at57.insert, at57.sends, at57.output, at57.mute };
    EXPECT_EQ (narrow, juce::StringArray ({ "PRE", "IN", "FLT", "INS", "SND", "OUT", "M / S" }));

    // One pixel more than 57 already gives the long preset caption, while input and mute stay
    // short. At 72 the whole set is long, so the captions do not all switch at the same width.
    const auto at58 = stripCaptions ((int) Type::aux, 58);
    EXPECT_EQ (at58.preset, "PRESET");
    EXPECT_EQ (at58.input, "IN");
    EXPECT_EQ (at58.mute, "M / S");

    const auto at72 = stripCaptions ((int) Type::audio, 72);
    const juce::StringArray wide { at72.preset, at72.input, at72.filter, at72.insert, at72.sends, at72.output, at72.mute };
    EXPECT_EQ (wide, juce::StringArray ({ "PRESET", "INPUT", "FILTER", "INSERT", "SENDS", "OUTPUT", "M / S / SAFE" }));

    // The type chooses the input caption as well as the width does: a master strip keeps its full
    // word even at 50, below the width where an audio strip shows IN.
    EXPECT_EQ (stripCaptions ((int) Type::instrument, 100).input, "MIDI IN");
    EXPECT_EQ (stripCaptions ((int) Type::group, 100).input, "GROUP");
    EXPECT_EQ (stripCaptions ((int) Type::master, 50).input, "MASTER");
    EXPECT_EQ (stripCaptions ((int) Type::audio, 100).insertRows, "INSERT");
    EXPECT_EQ (stripCaptions ((int) Type::audio, 60).sendRows, "SND");
}

TEST (StripPaintTest, DefaultNamesOfTheFiveTypes)
{
    struct Row
    {
        Type type;
        int index;
        const char* name;
    };

    // The index becomes part of the name for four of the types. The master leaves it out, so index
    // 4 still gives the bare name. The constructor must set the same name that the function
    // returns.
    for (const auto r : { Row { Type::audio, 3, "Audio 3" }, Row { Type::instrument, 2, "Inst 2" },
                          Row { Type::aux, 7, "Aux 7" }, Row { Type::group, 1, "Group 1" },
                          Row { Type::master, 4, "Master" } })
    {
        ChannelStrip s (r.type, r.index);
        EXPECT_EQ (defaultChannelName (s), r.name);
        EXPECT_EQ (s.channelName, r.name);
    }
}

TEST (StripPaintTest, BackgroundEdgeSelectionAndPanels)
{
    PaintRig rig;
    auto image = rig.face();
    EXPECT_TRUE (nearColour (image.getPixelAt (50, 2), background, 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (99, 300), edge, 1));
    EXPECT_TRUE (allPixels (image, R (10, 490, 80, 10), panel));                      // pan panel, no children drawn
    EXPECT_TRUE (nearColour (image.getPixelAt (10, 860), rig.strip->colour, 1));   // name row

    // Meter well and its two empty channel bars.
    const auto& meter = rig.strip->meterArea;   // (66, 588, 26, 150); the well starts below the peak row
    // Offsets 1 and 13 fall beside and between the bars, 4 and 16 inside them. With the meter at x
    // 66 these are columns 67, 79, 70 and 82, and y 650 lies within its 588 to 738.
    EXPECT_TRUE (nearColour (image.getPixelAt (meter.getX() + 1, 650), juce::Colour (0xff1a1a1e), 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (meter.getX() + 4, 650), juce::Colour (0xff101014), 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (meter.getX() + 13, 650), juce::Colour (0xff1a1a1e), 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (meter.getX() + 16, 650), juce::Colour (0xff101014), 1));

    rig.strip->setSelected (true);
    image = rig.face();
    EXPECT_TRUE (nearColour (image.getPixelAt (50, 2), juce::Colour (0xff757579), 1));
    // The selection border is two pixels wide: columns 0 and 1 are blue, and column 2 already
    // shows the brightened background.
    EXPECT_TRUE (nearColour (image.getPixelAt (0, 400), blue, 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (1, 400), blue, 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (2, 400), juce::Colour (0xff757579), 1));
    rig.strip->setSelected (false);
}

TEST (StripPaintTest, TypePillOfGroupAndMaster)
{
    for (const auto type : { Type::group, Type::master })
    {
        PaintRig rig (type);
        const auto image = rig.face();

        // The pill (12, 90, 76, 20): its fill, its outline in the accent at 0.7, its text.
        EXPECT_TRUE (nearColour (image.getPixelAt (15, 100), juce::Colour (0xff2a2a2e), 1));
        // The outline is blended with what lies under it, so red is compared with blue instead of
        // testing an exact colour. More red than blue means the orange accent of a group, the
        // reverse the blue of a master.
        const auto outline = image.getPixelAt (12, 100);
        EXPECT_EQ (outline.getRed() > outline.getBlue(), type == Type::group);
        EXPECT_EQ (anyOrange (image, R (20, 92, 60, 16)), type == Type::group);
        EXPECT_EQ (anyBlue (image, R (4, 73, 92, 40)), type == Type::master);
    }

    PaintRig audio;
    EXPECT_FALSE (anyPixel (audio.face(), R (12, 90, 76, 20), juce::Colour (0xff2a2a2e), 1));
}

TEST (StripPaintTest, InputAndOutputBadgesShowMonoOrStereo)
{
    struct Row
    {
        int input, output;
        bool inputBadge, inputMono, outputBadge, outputMono;
    };

    const Row rows[] = {
        { 17, 26, false, false, false, false },   // None in, None out
        { 1, 6, true, true, true, true },         // mono in, mono out
        { 9, 10, true, false, true, false },      // pairs
        { 13, 1, true, false, true, false },      // a bus in, the Master out
    };

    for (const auto& r : rows)
    {
        PaintRig rig;
        // The badges follow the chosen input and output, so the candidates are built before the
        // face is painted.
        buildRoutingCandidates (*rig.strip, r.input, r.output, true);
        const auto image = rig.face();
        const auto badge = rig.strip->areas.badge;   // (54, 89, 20, 20)
        // This is the left edge of the badge at half height, where its outline runs. The outline
        // is blended, hence the wide tolerance of 40 below; without a badge the panel must show
        // through almost exactly.
        const auto outline = image.getPixelAt (badge.getX(), badge.getCentreY());

        if (r.inputBadge)
            EXPECT_TRUE (nearColour (outline, r.inputMono ? orange : blue, 40)) << r.input;
        else
            EXPECT_TRUE (nearColour (outline, panel, 2)) << r.input;

        // At 12 px the output badge is tested by hue over its whole area. Mono must give orange
        // and no blue, stereo blue and no orange, and an output of None neither.
        const R outputBadge (81, 412, 12, 12);
        EXPECT_EQ (anyOrange (image, outputBadge), r.outputBadge && r.outputMono) << r.output;
        EXPECT_EQ (anyBlue (image, outputBadge), r.outputBadge && ! r.outputMono) << r.output;
    }

    // No input badge on Group, Master or Instrument strips.
    for (const auto type : { Type::instrument, Type::group, Type::master })
    {
        PaintRig rig (type);
        buildRoutingCandidates (*rig.strip, 1, 1, true);
        EXPECT_TRUE (rig.strip->areas.badge.isEmpty());

        if (type == Type::instrument)
        {
            // The point (54, 99) is where an audio strip's badge has its left outline, at y 89 +
            // 10. Group and master strips paint their pill there, so the plain panel can be
            // expected on an instrument strip alone.
            EXPECT_TRUE (nearColour (rig.face().getPixelAt (54, 99), panel, 2));
        }
    }
}

TEST (StripPaintTest, RowsCaptionShowsScrollMarksOnlyWhenRowsAreHidden)
{
    PaintRig rig;
    auto& s = *rig.strip;

    for (int k = 0; k < 4; ++k)
    {
        s.insertBoxes[(size_t) k].addItem ("Used", 4);
        s.insertBoxes[(size_t) k].setSelectedId (4, juce::dontSendNotification);
    }

    // The boxes were filled without a notification, so the layout is run by hand to take in the
    // four used rows.
    s.resized();
    EXPECT_EQ (rowsScrollMarks (s.insertViewport), 0);
    EXPECT_FALSE (anyBlue (rig.face(), s.areas.insert.withHeight (14)));

    // Squeezed to 60 px the section shows 42 of 86 px of rows.
    s.setSize (100, 373);
    ASSERT_EQ (s.areas.insert.getHeight(), 60);
    ASSERT_EQ (s.insertViewport.getHeight(), 42);
    // The marks add up: 2 stands for rows hidden below, 1 for rows hidden above. With 86 px of
    // rows in a 42 px view the scroll range is 44, so position 0 gives 2, position 20 gives 3 and
    // position 44 gives 1.
    EXPECT_EQ (rowsScrollMarks (s.insertViewport), 2);

    s.insertViewport.setViewPosition (0, 20);
    EXPECT_EQ (rowsScrollMarks (s.insertViewport), 3);
    auto image = rig.face();
    const auto band = s.areas.insert.withHeight (14);
    EXPECT_TRUE (anyBlue (image, band));

    // Both triangles right of the caption plate: the up one, then the down one 9 px on.
    const auto font = juce::Font (9.0f, juce::Font::bold);
    // The plate's place is worked out from the measured text, as its width depends on the font:
    // text width rounded up plus 8, centred in the band, with the triangles starting 2 px past its
    // right end. The font and the paddings must match those used for painting.
    const int plateWidth = (int) std::ceil (font.getStringWidthFloat ("INSERT")) + 8;
    const int cx = band.getX() + (band.getWidth() - plateWidth) / 2 + plateWidth + 2;
    const int cy = band.getY() + 7;
    EXPECT_TRUE (nearColour (image.getPixelAt (cx + 4, cy + 1), blue, 40));       // near the up triangle's base
    EXPECT_TRUE (nearColour (image.getPixelAt (cx + 9 + 4, cy - 2), blue, 40));   // near the down triangle's base

    s.insertViewport.setViewPosition (0, 44);
    EXPECT_EQ (rowsScrollMarks (s.insertViewport), 1);
}

TEST (StripPaintTest, FaderScaleOnlyFromAnInnerWidthOf42)
{
    PaintRig wide;
    auto image = wide.face();
    const auto& f = wide.strip->fader;
    // The fader gives the position of 0 dB in its own coordinates, so its top is added to get a
    // row of the strip's image.
    const int zero = f.getY() + (int) std::floor (f.getPositionOfValue (0.0));

    // The tick of 0 dB at the right of the 24 px scale column (8..32).
    EXPECT_FALSE (nearColour (image.getPixelAt (30, zero), panel, 4));

    PaintRig narrow (Type::audio, 57);
    image = narrow.face();
    const auto meterX = narrow.strip->meterArea.getX();
    // The intersection keeps the part from x 8 to the meter or the fader, whichever starts first.
    // No tick or number may appear in it at this width.
    EXPECT_TRUE (allPixels (image, R (8, 602, meterX - 8, 100).getIntersection (R (8, 602, narrow.strip->fader.getX() - 8, 100)), panel));
}

TEST (StripPaintTest, FilterCaptionsTurnOrangeWhileFollowing)
{
    PaintRig rig;
    auto& s = *rig.strip;

    auto image = rig.face();
    EXPECT_TRUE (anyWhite (image, s.areas.hpfCaption));
    EXPECT_FALSE (anyOrange (image, s.areas.hpfCaption));

    // Just the first filter is made to follow, so the second caption must stay white. This shows
    // that each caption reads its own entry.
    s.filterSc[0].src = 3;
    s.filterSc[0].amount = 50.0;
    image = rig.face();
    EXPECT_TRUE (anyOrange (image, s.areas.hpfCaption));
    EXPECT_FALSE (anyOrange (image, s.areas.lpfCaption));
    EXPECT_TRUE (anyWhite (image, s.areas.lpfCaption));

    // A shown value label takes the caption's place.
    s.filterLabelShown[0] = true;
    EXPECT_FALSE (anyOrange (rig.face(), s.areas.hpfCaption));
    s.filterLabelShown[0] = false;
}

TEST (StripPaintTest, ValueBubblesAndInsertDragMarks)
{
    PaintRig rig;
    auto& s = *rig.strip;
    // Nothing is hovered or dragged yet, so the layer must leave the black image untouched; that
    // makes any later colour the work of the bubble or mark under test.
    EXPECT_TRUE (allPixels (rig.overChildren(), R (0, 0, 100, 880), juce::Colours::black, 0));

    s.sendKnobs[0].mouseEnter (mouseAt (s.sendKnobs[0], { 5.0f, 5.0f }));
    auto image = rig.overChildren();
    // Send box 0 is (8, 319, 64, 18) in the strip; the bubble is one pixel wider, inside the rows.
    EXPECT_TRUE (nearColour (image.getPixelAt (10, 328), juce::Colour (0xff101014), 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (7, 328), juce::Colours::black, 0));   // clipped to the viewport
    s.sendKnobs[0].mouseExit (mouseAt (s.sendKnobs[0], { 5.0f, 5.0f }));

    s.gainKnob.mouseEnter (mouseAt (s.gainKnob, { 5.0f, 5.0f }));
    image = rig.overChildren();
    // The same column stayed black for the send bubble, which is cut off at the edge of its rows.
    // The gain bubble has no such limit, so its outline reaches x 7.
    EXPECT_TRUE (nearColour (image.getPixelAt (7, 99), edge, 40));                    // its outline, not clipped
    EXPECT_TRUE (nearColour (image.getPixelAt (10, 91), juce::Colour (0xff101014), 1));
    s.gainKnob.mouseExit (mouseAt (s.gainKnob, { 5.0f, 5.0f }));

    auto& drag = insertDragState();
    drag.active = true;
    drag.sourceStrip = &s;
    drag.sourceSlot = 0;
    image = rig.overChildren();
    const auto source = s.insertSlotRects[0];   // (8, 209, 84, 20)
    // The source row is covered with blue at a quarter of its strength. Over black, 112, 160 and
    // 224 become 28, 40 and 56, which is 0x1c2838.
    EXPECT_TRUE (nearColour (image.getPixelAt (source.getCentreX(), source.getCentreY()), juce::Colour (0xff1c2838), 2));

    // Without a source strip the source mark goes, so the same row can now be tested for the
    // target mark alone.
    drag.sourceStrip = nullptr;
    drag.targetStrip = &s;
    drag.targetSlot = 0;
    image = rig.overChildren();
    EXPECT_TRUE (nearColour (image.getPixelAt (source.getCentreX(), source.getY()), blue, 1));
    EXPECT_TRUE (nearColour (image.getPixelAt (source.getCentreX(), source.getY() + 1), blue, 1));
    // The target's fill is weaker, about 0.15 of the blue: 112, 160 and 224 give roughly 17, 24
    // and 33. Its two-pixel blue outline was tested in the lines above.
    EXPECT_TRUE (nearColour (image.getPixelAt (source.getCentreX(), source.getCentreY()), juce::Colour (0xff111821), 2));

    drag.targetSlot = 2;   // a row that was never shown has no rectangle
    EXPECT_TRUE (allPixels (rig.overChildren(), R (0, 0, 100, 880), juce::Colours::black, 0));
}

//==============================================================================
TEST (MeterOverlayTest, BarHeightFollowsTheTaperUpToZeroDecibels)
{
    struct Row
    {
        float level;
        int height;
    };

    // Levels are held to the range from -60 to 0 dB, so 6 dB gives no more than the full 128. In
    // between the height is not linear in decibels: a straight line would give 85 at -20 dB, where
    // the taper gives 57.
    for (const auto r : { Row { -100.0f, 0 }, Row { -60.0f, 0 }, Row { -20.0f, 57 }, Row { -6.0f, 102 },
                          Row { 0.0f, 128 }, Row { 6.0f, 128 } })
        EXPECT_EQ (meterBarHeight (r.level, 128), r.height) << r.level;

    EXPECT_EQ (meterBarHeight (0.0f, -5), 0);
}

TEST (MeterOverlayTest, PaintsThePeakAndTheGradientBars)
{
    PaintRig rig;
    auto& s = *rig.strip;
    auto& overlay = s.meterOverlay;
    ASSERT_EQ (overlay.getBounds(), R (66, 588, 26, 150));

    // The image is left transparent, so an alpha of 0 means that nothing was painted there.
    // Coordinates count from the overlay's own corner; row 18 here is row 606 of the strip.
    const auto paintOverlay = [&overlay]
    {
        juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        juce::Graphics g (image);
        overlay.paint (g);
        return image;
    };

    // Silence: no bars.
    s.meterLevelL = s.meterLevelR = -100.0f;
    s.heldPeak = -100.0f;
    s.peakLabel.setText ("-inf", juce::dontSendNotification);
    auto image = paintOverlay();
    EXPECT_TRUE (allPixels (image, R (0, 14, 26, 136), juce::Colours::transparentBlack, 0));

    // Left at 0 dB fills its bar (x 2..11, y 18..145) from red at the top to green at the
    // bottom; right at -6 dB fills 102 of 128 px.
    s.meterLevelL = 0.0f;
    s.meterLevelR = -6.0f;
    image = paintOverlay();
    EXPECT_TRUE (nearColour (image.getPixelAt (5, 18), juce::Colour (0xffe04040), 2));
    EXPECT_TRUE (nearColour (image.getPixelAt (5, 145), juce::Colour (0xff40c040), 6));
    EXPECT_TRUE (nearColour (image.getPixelAt (5, 17), juce::Colours::transparentBlack, 0));
    EXPECT_TRUE (nearColour (image.getPixelAt (1, 100), juce::Colours::transparentBlack, 0));
    // The bar area ends before row 18 + 128 = 146, so a bar of 102 px starts at row 44. Row 43
    // must still be empty and row 44 fully opaque.
    EXPECT_EQ (image.getPixelAt (16, 18 + 128 - 102 - 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (16, 18 + 128 - 102).getAlpha(), 255);

    // The colour follows the height: the lower top of the right bar is yellower.
    EXPECT_GT (image.getPixelAt (16, 18 + 128 - 102).getGreen(), image.getPixelAt (5, 18).getGreen() + 20);

    // The readout is red from 0 dB, white below.
    s.heldPeak = 0.0f;
    // The colour is chosen from the held peak, but the text comes from the label, so both are set
    // before painting.
    s.peakLabel.setText ("0.0", juce::dontSendNotification);
    EXPECT_TRUE (anyRed (paintOverlay(), R (0, 0, 26, 14)));
    s.heldPeak = -3.0f;
    s.peakLabel.setText ("-3.0", juce::dontSendNotification);
    image = paintOverlay();
    EXPECT_FALSE (anyRed (image, R (0, 0, 26, 14)));
    EXPECT_TRUE (anyWhite (image, R (0, 0, 26, 14)));
}

} // namespace
} // namespace ondrel::test
