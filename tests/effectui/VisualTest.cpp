/*
 * Exercises the base class for effect graphics, along with the free helpers that draw a plot grid,
 * write plot labels and turn note names into beats. The Visual tests build a TableEffect from a
 * parameter table, wrap it in a small recording subclass and check what the base reads from the
 * effect or passes to the drawing hook. Change detection carries state from one look to the next,
 * so the order of calls inside those tests matters. Painting is checked by rendering into an image
 * and comparing pixels, and the drawing helpers are tested the same way without a component.
 */
#include "effectui/Visual.h"

#include "effectui/EffectCategories.h"

#include "AllocationCounter.h"
#include "EffectUiTestSupport.h"
#include "PaintProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace ondrel::test
{
namespace
{

/** A visual that records what the base hands it. */
struct RecordingVisual : Visual
{
    RecordingVisual (InsertEffect& e, bool moving = true) : Visual (e, "Taps"), moving (moving) {}

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override
    {
        // The count proves that one paint leads to one call here. The clip is read at the moment
        // of the call, so it shows what the base had already restricted before handing over.
        ++draws;
        lastPlot = plot;
        lastClip = g.getClipBounds();
    }

    bool animates() const override { return moving; }

    bool moving;
    int draws = 0;
    juce::Rectangle<float> lastPlot;
    juce::Rectangle<int> lastClip;
};

// The row order is part of the tests, since they use indices directly. Rows 1 and 3 share the name
// "Mix" while row 2 differs from them only in case, which lets a lookup prove both exact matching
// and first-match order. The last three rows vary the choice list: full, with empty entries, and
// without any entries.
std::vector<ParamDef> delayTable()
{
    return { { "Time", 1.0f, 2000.0f, 375.0f, "ms" },
             { "Mix", 0.0f, 100.0f, 30.0f, "%" },
             { "mix", 0.0f, 1.0f, 0.5f },
             { "Mix", 0.0f, 10.0f, 7.0f },
             { "Base", 0.0f, 2.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "Free|Tempo|Beat" },
             { "Holes", 0.0f, 3.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "A||C|" },
             { "Nothing", 0.0f, 3.0f, 0.0f, "", 0.0f, 0, "", 1.0f, "" } };
}

TEST (Visual, StartsItsTimerHiddenFromScreenReaders)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    EXPECT_TRUE (visual.isTimerRunning());
    // 33 ms between ticks gives about 30 ticks a second.
    EXPECT_EQ (visual.getTimerInterval(), 33);
    EXPECT_FALSE (visual.isAccessible());
    EXPECT_EQ (visual.getCaption(), "Taps");
    EXPECT_EQ (&visual.getEffect(), &effect);
}

TEST (Visual, ParamIndexIsExactAndTheFirstWins)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    EXPECT_EQ (visual.paramIndex ("Mix"), 1);
    EXPECT_EQ (visual.paramIndex ("mix"), 2);
    // Neither a different case nor a trailing space may match, and a null name has to give -1
    // instead of being read.
    EXPECT_EQ (visual.paramIndex ("MIX"), -1);
    EXPECT_EQ (visual.paramIndex ("Mix "), -1);
    EXPECT_EQ (visual.paramIndex (nullptr), -1);

    // With an empty table there is nothing to search, so the lookup must end at -1 just as it does
    // for an unknown name.
    TableEffect none ({});
    RecordingVisual empty (none);
    EXPECT_EQ (empty.paramIndex ("Mix"), -1);
}

TEST (Visual, ParamValueFallsBackForAMissingName)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    effect.setParam (0, 250.0f);
    EXPECT_EQ (visual.paramValue ("Time", 375.0f), 250.0f);
    // The table has no "Feedback" row, so the caller's own fallback comes back unchanged. The
    // fallback of 375 above must lose to the stored 250.
    EXPECT_EQ (visual.paramValue ("Feedback", 42.5f), 42.5f);
}

// One case for the choice text: the parameter to set, the raw value to give it and the text
// expected back.
struct ChoiceRow
{
    const char* name;
    float value;
    const char* text;
};

class VisualParamText : public ::testing::TestWithParam<ChoiceRow>
{
};

TEST_P (VisualParamText, Choice)
{
    const auto& row = GetParam();
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    const auto index = visual.paramIndex (row.name);

    // The "Missing" row looks up to -1, which must not be used as a parameter index. The text is
    // still asked for, to show that an unknown name gives an empty string.
    if (index >= 0)
        effect.setParam (index, row.value);

    EXPECT_EQ (visual.paramText (row.name), juce::String (row.text)) << row.name << " " << row.value;
}

// The value picks an entry of the list by rounding. 0.5 must give entry 1, so a half goes up and
// not to the even 0, while -0.4 stays on entry 0 and 2.5 ends on the last entry, 2. NaN falls to
// the first entry. In "A||C|" the empty entries keep their places: 1 and 3 read as empty, and 2
// still reads "C". A parameter without choices, such as "Time", gives no text.
INSTANTIATE_TEST_SUITE_P (Table, VisualParamText, ::testing::Values (
    ChoiceRow { "Base", 2.5f, "Beat" },
    ChoiceRow { "Base", -0.4f, "Free" },
    ChoiceRow { "Base", 0.5f, "Tempo" },
    ChoiceRow { "Base", std::numeric_limits<float>::quiet_NaN(), "Free" },
    ChoiceRow { "Holes", 1.0f, "" },
    ChoiceRow { "Holes", 2.0f, "C" },
    ChoiceRow { "Holes", 3.0f, "" },
    ChoiceRow { "Nothing", 0.0f, "" },
    ChoiceRow { "Time", 1.0f, "" },
    ChoiceRow { "Missing", 0.0f, "" }));

TEST (Visual, AccentIsTheCategoryColourOfTheEffect)
{
    // The two effects share one table and differ only in the second argument, so the difference in
    // accent can come from nothing else.
    TableEffect delay (delayTable(), "Delay");
    TableEffect plugin (delayTable(), "Some Plug-In");
    EXPECT_EQ (RecordingVisual (delay).accentColour(), juce::Colour (0xffd98aa6));
    EXPECT_EQ (RecordingVisual (plugin).accentColour(), juce::Colour (0xffa4a4ac));
}

//==============================================================================
TEST (Visual, ParameterChangesAreSeenOnceAndNanAlways)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);

    EXPECT_TRUE (visual.takeParameterChanges()) << "the first look always sees a change";
    EXPECT_FALSE (visual.takeParameterChanges());

    // One changed value is reported by the next look and then counts as seen, so the look after it
    // is quiet again.
    effect.setParam (1, 55.0f);
    EXPECT_TRUE (visual.takeParameterChanges());
    EXPECT_FALSE (visual.takeParameterChanges());

    // NaN compares unequal even to itself, so remembering it can't settle the comparison. The
    // change goes on being reported until an ordinary number replaces it.
    effect.setParam (1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (visual.takeParameterChanges());
    EXPECT_TRUE (visual.takeParameterChanges()) << "a NaN always differs";

    effect.setParam (1, 55.0f);
    EXPECT_TRUE (visual.takeParameterChanges());
    // The look just above has already used up the return to 55, so the longer table is the only
    // thing left that can count as a change.
    effect.defs.push_back ({ "Extra" });
    EXPECT_TRUE (visual.takeParameterChanges()) << "a new parameter count";
    EXPECT_FALSE (visual.takeParameterChanges());
}

// If unseen entries were marked with a huge number such as 1e30, a parameter really holding that
// number would look unchanged on the first look. The upper limit of 1e31 keeps the default inside
// its range.
TEST (Visual, AFirstLookAtAValueOfOneE30StillCounts)
{
    TableEffect effect ({ { "Huge", 0.0f, 1.0e31f, 1.0e30f } });
    RecordingVisual visual (effect);
    EXPECT_TRUE (visual.takeParameterChanges()) << "the new entry makes the change, whatever it holds";
    EXPECT_FALSE (visual.takeParameterChanges());
}

TEST (Visual, ALookWithoutANewCountAllocatesNothing)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    // The first look meets a new parameter count and may have to allocate, so it is taken before
    // counting starts.
    visual.takeParameterChanges();

    // Allocations count from here on. Both paths are covered: a look that finds nothing new and
    // one that finds a changed value.
    AllocationCounter::ScopedArm arm;
    visual.takeParameterChanges();
    effect.setParam (0, 12.0f);
    visual.takeParameterChanges();
    EXPECT_EQ (arm.allocations(), 0u);
}

TEST (Visual, AHiddenVisualsTickComparesNothing)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    // The tick is called directly, without waiting for the timer. Had it compared values, it would
    // have used up the first change and the look below would return false.
    visual.timerCallback();   // not on the desktop: not showing
    EXPECT_TRUE (visual.takeParameterChanges()) << "the tick left the first change unseen";
}

//==============================================================================
juce::Image paintAtItsSize (Visual& visual)
{
    // At least one pixel each way, so that a visual of zero width or height still gets a valid
    // image to paint into.
    auto image = blankImage (juce::jmax (visual.getWidth(), 1), juce::jmax (visual.getHeight(), 1));
    juce::Graphics g (image);
    visual.paint (g);
    return image;
}

TEST (Visual, PaintsThePanelAndClipsTheContentToThePlot)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    visual.setSize (200, 120);
    const auto image = paintAtItsSize (visual);

    // The plot keeps 10 pixels free on the left and right, 26 above and 8 below: 200 - 20 = 180
    // wide and 120 - 34 = 86 high.
    EXPECT_EQ (visual.getPlotArea(), juce::Rectangle<int> (10, 26, 180, 86));
    EXPECT_EQ (visual.draws, 1);
    EXPECT_EQ (visual.lastPlot, juce::Rectangle<float> (10.0f, 26.0f, 180.0f, 86.0f));
    EXPECT_EQ (visual.lastClip, juce::Rectangle<int> (10, 26, 180, 86));

    // The recording subclass paints nothing, so these pixels come from the base alone: the plot's
    // background in the middle, its top edge at y 26, and the panel at x 5, left of the plot. The
    // edge gets a wider tolerance of 12.
    EXPECT_TRUE (near (image.getPixelAt (100, 70), juce::Colour (0xff1d1d21))) << describe (image.getPixelAt (100, 70));
    EXPECT_TRUE (near (image.getPixelAt (100, 26), juce::Colour (0xff2c2c31), 12)) << describe (image.getPixelAt (100, 26));
    EXPECT_TRUE (near (image.getPixelAt (5, 70), juce::Colour (0xff333338))) << "the section panel around the plot";
}

struct SizeRow
{
    int w, h;
};

class VisualEmptyPlot : public ::testing::TestWithParam<SizeRow>
{
};

// Subclasses have to cope with an empty plot, because the base doesn't skip the drawing call when
// no room is left.
TEST_P (VisualEmptyPlot, StillDrawsThePanelAndCallsDrawContent)
{
    TableEffect effect (delayTable());
    RecordingVisual visual (effect);
    visual.setSize (GetParam().w, GetParam().h);
    const auto image = paintAtItsSize (visual);

    EXPECT_TRUE (visual.getPlotArea().isEmpty());
    EXPECT_EQ (visual.draws, 1);
    EXPECT_TRUE (visual.lastPlot.isEmpty());
    EXPECT_TRUE (visual.lastClip.isEmpty());
    EXPECT_TRUE (anyPainted (image, image.getBounds())) << "the panel";
}

// 20 wide and 34 high are exactly the margins, which leaves a size of zero. 8 wide and 10 high
// would come out negative and must be held at zero.
INSTANTIATE_TEST_SUITE_P (Sizes, VisualEmptyPlot, ::testing::Values (SizeRow { 20, 120 }, SizeRow { 8, 120 },
                                                                      SizeRow { 200, 34 }, SizeRow { 200, 10 }));

TEST (Visual, PlotAreaForSizes)
{
    // 21 by 35 is the smallest size with a plot that isn't empty, one pixel each way. At 0 by 0
    // the size is clamped but the corner stays at (10, 26).
    EXPECT_EQ (Visual::plotAreaFor ({ 21, 35 }), juce::Rectangle<int> (10, 26, 1, 1));
    EXPECT_EQ (Visual::plotAreaFor ({ 0, 0 }), juce::Rectangle<int> (10, 26, 0, 0));
}

//==============================================================================
TEST (DrawPlotGrid, LinesAtTruncatedFractions)
{
    auto image = blankImage (110, 60);
    {
        // The inner block ends the Graphics before any pixel is read, so the drawing is complete
        // by then.
        juce::Graphics g (image);
        // Three columns and two rows mean two vertical lines and one horizontal, since only the
        // inner divisions are drawn. The row lies at 5 + 50 / 2 = 30.
        drawPlotGrid (g, { 5.0f, 5.0f, 100.0f, 50.0f }, 3, 2);
    }

    const juce::Colour grid (0xff2a2a30);
    // Columns at trunc (5 + 100 / 3) = 38 and trunc (5 + 200 / 3) = 71; the row at 30.
    for (const auto x : { 38, 71 })
    {
        EXPECT_TRUE (near (image.getPixelAt (x, 10), grid)) << x;
        // Both neighbours must be fully transparent, so the line is one pixel wide with no blur
        // from its fractional position of 38.33 or 71.67.
        EXPECT_EQ (image.getPixelAt (x + 1, 10).getAlpha(), 0) << x;
        EXPECT_EQ (image.getPixelAt (x - 1, 10).getAlpha(), 0) << x;
    }

    EXPECT_TRUE (near (image.getPixelAt (20, 30), grid));
    EXPECT_EQ (image.getPixelAt (20, 31).getAlpha(), 0);
    // The plot covers the pixel rows 5 to 54, so the line has to reach both of them and leave rows
    // 4 and 55 alone.
    EXPECT_TRUE (near (image.getPixelAt (38, 5), grid)) << "across the whole height";
    EXPECT_TRUE (near (image.getPixelAt (38, 54), grid));
    EXPECT_EQ (image.getPixelAt (38, 55).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (38, 4).getAlpha(), 0);
}

TEST (DrawPlotGrid, CountsBelowTwoAndEmptyPlotsDrawNothing)
{
    // The first case has a real area but counts too small to divide it. The other two have usable
    // counts, with zero width and then zero height.
    for (const auto& [area, columns, rows] : { std::tuple { juce::Rectangle<float> (0, 0, 100, 50), 1, 0 },
                                               std::tuple { juce::Rectangle<float> (0, 0, 0, 50), 4, 4 },
                                               std::tuple { juce::Rectangle<float> (0, 0, 100, 0), 4, 4 } })
    {
        auto image = blankImage (110, 60);
        {
            juce::Graphics g (image);
            drawPlotGrid (g, area, columns, rows);
        }
        EXPECT_FALSE (anyPainted (image, image.getBounds())) << columns << " " << rows;
    }
}

TEST (DrawPlotLabel, AreaIsRoundedAndInset)
{
    // Position and size are rounded separately, to (10, 21, 50, 12), and then 6 is taken off each
    // side and 3 off top and bottom: 50 - 12 = 38 and 12 - 6 = 6. Rounding the right edge, 60.7 to
    // 61, would have given a width of 39.
    EXPECT_EQ (plotLabelArea ({ 10.4f, 20.6f, 50.3f, 12.2f }), juce::Rectangle<int> (16, 24, 38, 6));
    // 8 - 12 and 4 - 6 are negative, so both sizes stop at zero.
    EXPECT_EQ (plotLabelArea ({ 0.0f, 0.0f, 8.0f, 4.0f }), juce::Rectangle<int> (6, 3, 0, 0));
}

TEST (DrawPlotLabel, WritesInsideItsArea)
{
    auto image = blankImage (120, 40);
    {
        juce::Graphics g (image);
        drawPlotLabel (g, "250 ms", { 0.0f, 0.0f, 120.0f, 40.0f }, juce::Justification::centred,
                       juce::Colour (0xff909098));
    }
    EXPECT_TRUE (anyPainted (image, plotLabelArea ({ 0.0f, 0.0f, 120.0f, 40.0f })));
    // The strips outside the inset, 6 pixels on the left and 3 at the top, must stay blank.
    EXPECT_FALSE (anyPainted (image, { 0, 0, 6, 40 }));
    EXPECT_FALSE (anyPainted (image, { 0, 0, 120, 3 }));
}

//==============================================================================
struct NoteRow
{
    const char* text;
    double beats;
};

class NoteLength : public ::testing::TestWithParam<NoteRow>
{
};

TEST_P (NoteLength, Beats)
{
    EXPECT_NEAR (noteLengthInBeats (GetParam().text), GetParam().beats, 1e-12) << GetParam().text;
}

// A beat is a quarter note, so a plain fraction counts four times its value. "T" multiplies by 2/3
// and a dot by 1.5: "1/8T" is 0.5 * 2/3 = 1/3, "1/16." is 0.25 * 1.5 = 0.375, and with both the
// factors cancel out to 0.5. A lower-case "t" has no effect. A missing or zero denominator counts
// as one, so "2" is 8 beats and "1/0" is 4.
INSTANTIATE_TEST_SUITE_P (Table, NoteLength, ::testing::Values (
    NoteRow { "1/4", 1.0 },
    NoteRow { "1/8T", 1.0 / 3.0 },
    NoteRow { "1/16.", 0.375 },
    NoteRow { "1/8T.", 0.5 },
    NoteRow { "2", 8.0 },
    NoteRow { "1/0", 4.0 },
    NoteRow { "1/128", 1.0 / 32.0 },
    NoteRow { "1/4.", 1.5 },
    NoteRow { "8/1", 32.0 },
    NoteRow { "1/8t", 0.5 },
    NoteRow { "", 0.0 }));

TEST (NoteLength, EveryNoteChoiceOfTheSyncedEffects)
{
    const juce::StringArray choices = juce::StringArray::fromTokens (
        "1/128|1/64|1/32|1/16T|1/16|1/8T|1/16.|1/8|1/4T|1/8.|1/4|1/2T|1/4.|1/2|1/2.|1/1|2/1|4/1|8/1|16/1|32/1|64/1", "|", "");
    // Pairs with the choices by position, both running from the shortest note to the longest. A
    // choice added to one list needs its length at the same place in the other.
    const double beats[] = { 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1,
                             4.0 / 3, 3.0 / 2, 2, 3, 4, 8, 16, 32, 64, 128, 256 };
    // An assertion that stops the test, because the loop runs to the number of choices and would
    // read past the end of the beats if there were more.
    ASSERT_EQ (choices.size(), 22);

    for (int i = 0; i < choices.size(); ++i)
        EXPECT_NEAR (noteLengthInBeats (choices[i]), beats[i], 1e-12) << choices[i];
}

} // namespace
} // namespace ondrel::test
