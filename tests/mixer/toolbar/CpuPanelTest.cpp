/*
 * Tests the CPU panel and the small meter that opens it. The panel pulls snapshots from a
 * function, so a test edits the next snapshot, calls refresh() and reads the loads or the spoken
 * description. Helper loads come from the difference between two snapshots, which makes the one
 * taken at construction the starting point. Drawing is checked by painting into an image or by
 * collecting the drawn glyphs, without a window.
 */
#include "mixer/toolbar/CpuPanel.h"
#include "ui/OndrelLookAndFeel.h"

#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"
#include "ui/DrawnText.h"

#include "GlyphCoverage.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

struct ScriptedFigures
{
    CpuMeter::Snapshot next;
    int taken = 0;

    // The returned function reads next through this, so the figures must outlive the panel; each
    // test declares them first.
    std::function<CpuMeter::Snapshot()> source()
    {
        return [this] { ++taken; return next; };
    }
};

TEST (CpuPanelSize, BarSizeAndWidthFollowTheThreadCount)
{
    // The bars shrink as threads are added: the changes come after 1, 10, 16 and 32 threads.
    const struct { int n, width, gap; } cases[] = {
        { 1, 26, 9 }, { 2, 14, 9 }, { 10, 14, 9 }, { 11, 12, 7 }, { 16, 12, 7 },
        { 17, 8, 4 }, { 32, 8, 4 }, { 33, 4, 2 }, { 256, 4, 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (cpuBarSizeFor (c.n).width, c.width) << c.n;
        EXPECT_EQ (cpuBarSizeFor (c.n).gap, c.gap) << c.n;
    }
    // Five bars of 14 with four gaps of 9 need just 106 px, yet the panel is 224 wide. 41 bars of
    // 4 with 40 gaps of 2 need 244 px, and the panel grows to 306.
    EXPECT_EQ (cpuPanelWidthFor (5), 224);
    EXPECT_EQ (cpuPanelWidthFor (41), 306);
}

TEST (CpuPanel, HeightFollowsDetailsAndTheToggleIsAnnouncedAndReported)
{
    ScriptedFigures figures;
    figures.next.helperCount = 4;
    std::vector<bool> reported;
    CpuPanel panel (figures.source(), nullptr, false, [&] (bool shown) { reported.push_back (shown); });
    EXPECT_EQ (panel.getWidth(), 224);
    EXPECT_EQ (panel.getHeight(), 366);
    EXPECT_EQ (panel.resetButton.getBounds(), juce::Rectangle<int> (136, 312, 76, 24));

    std::vector<juce::String> spoken;
    // The query reports a running screen reader and the sink catches the text. Both are shared by
    // the whole process, so they are put back before the checks, and the sink must not outlive the
    // local list it writes to.
    ScreenReaderState::shared().setQuery ([] { return true; });
    setAnnouncementSink ([&] (const juce::String& text, bool) { spoken.push_back (text); });
    panel.toggleDetails();
    setAnnouncementSink (nullptr);
    ScreenReaderState::shared().setQuery ([] { return false; });

    EXPECT_EQ (panel.getHeight(), 376);
    EXPECT_EQ (panel.detailsButton.getButtonText(), "Details");
    EXPECT_EQ (panel.detailsButton.getProperties()[OndrelLookAndFeel::buttonArrowProperty].toString(), "up");
    EXPECT_EQ (reported, std::vector<bool> { true });
    EXPECT_EQ (spoken, std::vector<juce::String> { "Details shown" });
}

TEST (CpuPanel, DrawsOnlyGlyphsItsFacesHaveWithTheDetailsShownOrHidden)
{
    // The Details button's arrow once was a character the semibold face lacks (a box).
    OndrelLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    ScriptedFigures figures;
    figures.next.helperCount = 3;
    CpuPanel panel (figures.source(), nullptr, false, nullptr);
    panel.refresh();

    // The first pass draws with the details hidden, the second with them shown, since the toggle
    // comes at the end of each pass.
    for (int shown = 0; shown < 2; ++shown)
    {
        const auto drawn = glyphsDrawnBy (panel);
        juce::String text;
        for (const auto& glyph : drawn)
            text += juce::String::charToString (glyph.character);
        EXPECT_TRUE (text.contains ("Details")) << text;
        EXPECT_TRUE (text.containsChar (0xb7)) << text;   // the headline's separating dot
        EXPECT_EQ (test::missingDrawnGlyphs (drawn), "") << shown;
        panel.toggleDetails();
    }

    // The default look and feel is process-wide and must not stay set to an object that ends with
    // this test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (CpuPanel, WorkerLoadsAreBusyTicksOverElapsedTicksClamped)
{
    ScriptedFigures figures;
    figures.next.helperCount = 3;
    // Set before the panel is built, this becomes the baseline: the refresh at 3000 measures 2000
    // ticks.
    figures.next.time = 1000;
    CpuPanel panel (figures.source(), nullptr, false, nullptr);
    ASSERT_EQ (panel.loads.size(), 4u);

    figures.next.time = 3000;
    // Index 0 is the audio thread, whose load is taken as given; the others are worked out from
    // helperBusy at the same index.
    figures.next.audioLoad = 0.25f;
    figures.next.helperBusy[1] = 1000;   // half of the 2000 ticks
    figures.next.helperBusy[2] = 9000;   // more than the time: clamped to 1
    figures.next.helperBusy[3] = -50;    // a counter that went back: clamped to 0
    panel.refresh();
    EXPECT_FLOAT_EQ (panel.loads[0], 0.25f);
    EXPECT_FLOAT_EQ (panel.loads[1], 0.5f);
    EXPECT_FLOAT_EQ (panel.loads[2], 1.0f);
    EXPECT_FLOAT_EQ (panel.loads[3], 0.0f);
    EXPECT_TRUE (panel.getDescription().startsWith ("Audio thread 25 percent, helper 1 50 percent, helper 2 100 percent, helper 3 0 percent. XR "))
        << panel.getDescription();

    // The busy count rises by 4000, but the time is still 3000. With no ticks elapsed the load is
    // 0 instead of a division by zero.
    figures.next.helperBusy[1] = 5000;   // the time did not advance
    panel.refresh();
    EXPECT_FLOAT_EQ (panel.loads[1], 0.0f);
}

TEST (CpuPanel, APoolThatGrowsIsLaidOutAtOnceWithTheNewBarsEmpty)
{
    ScriptedFigures figures;
    figures.next.helperCount = 3;
    CpuPanel panel (figures.source(), nullptr, false, nullptr);

    figures.next.helperCount = 20;
    figures.next.time = 500;
    figures.next.helperBusy[5] = 400;
    // Helper 5 was not in the previous snapshot, so its 400 ticks cannot be read as a load yet.
    // They do become its baseline for the next refresh.
    panel.refresh();
    EXPECT_EQ (panel.loads.size(), 21u);
    EXPECT_EQ (panel.getWidth(), cpuPanelWidthFor (21));
    EXPECT_FLOAT_EQ (panel.loads[5], 0.0f);

    // 1000 ticks later helper 5 has gained 500 (50 percent) and helper 7 has gained 900 (90
    // percent). The average over all 20 helpers is 140 / 20 = 7 percent.
    figures.next.time = 1500;
    figures.next.helperBusy[5] = 900;
    figures.next.helperBusy[7] = 900;
    figures.next.periodMs = 5.33f;
    figures.next.blockMs = 1.5f;
    figures.next.parallelMs = 0.5f;
    figures.next.serialText = "Serial channels: 2, 0.21 ms";
    figures.next.xrCount = 2;
    figures.next.worstBlock = 0.456f;
    panel.refresh();
    // Many helpers are summed up rather than listed one by one. The serial part is the rest of the
    // block, 1.50 - 0.50 = 1.00 ms, and the worst block is rounded from 45.6 to 46.
    EXPECT_EQ (panel.getDescription(),
               "Audio thread 0 percent, 20 helpers, average 7 percent, busiest helper 7 90 percent. "
               "Block 1.50 of 5.33 ms: 0.50 parallel + 1.00 serial. Serial channels: 2, 0.21 ms. "
               "XR 2 overruns and skipped blocks. Worst block 46 percent of the budget.");
}

TEST (CpuPanel, PaintsEveryBarCountWithoutTrouble)
{
    // With the audio thread these give 1, 5, 41 and 256 bars, from the widest bar to the
    // narrowest.
    for (int helpers : { 0, 4, 40, 255 })
    {
        ScriptedFigures figures;
        figures.next.helperCount = helpers;
        figures.next.audioLoad = 0.7f;
        figures.next.periodMs = 10.0f;
        figures.next.statusText = "XR 0  MC5";
        CpuPanel panel (figures.source(), nullptr, true, nullptr);
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paint (g);
        // The audio bar at 70 % is amber: its middle is far more red than blue.
        const auto pixel = image.getPixelAt (50 + cpuBarSizeFor (helpers + 1).width / 2, 200);
        // The sample point moves with the bar width: x is 50 + 13 for a single bar of 26 px and 50
        // + 2 for bars of 4 px.
        EXPECT_GT (pixel.getRed(), pixel.getBlue() + 80) << helpers;
    }
}

//==============================================================================
TEST (CpuMeter, SmallLoadChangesWithTheSameXrAreIgnored)
{
    CpuMeter meter;
    meter.setValues (0.4f, 0);
    EXPECT_EQ (meter.getDescription(), "40 percent");
    // A change of 0.003 is too small to count, but the same value is taken once the dropout count
    // changes with it. The step of 0.005 further down is large enough by itself.
    meter.setValues (0.403f, 0);
    EXPECT_FLOAT_EQ (meter.load, 0.4f);
    meter.setValues (0.403f, 2);
    EXPECT_FLOAT_EQ (meter.load, 0.403f);
    EXPECT_EQ (meter.getDescription(), "40 percent, 2 dropouts");
    meter.setValues (0.408f, 2);
    EXPECT_FLOAT_EQ (meter.load, 0.408f);
    // Loads above 1 are held at 1.
    meter.setValues (3.0f, 2);
    EXPECT_FLOAT_EQ (meter.load, 1.0f);
}

TEST (CpuMeter, LoadColoursSwitchAtSixtyAndEightyFivePercent)
{
    // Each limit belongs to the higher colour: 0.60 is already amber and 0.85 already red.
    EXPECT_EQ (cpuLoadColour (0.59f).getARGB(), 0xff40c040u);
    EXPECT_EQ (cpuLoadColour (0.60f).getARGB(), 0xffe0c040u);
    EXPECT_EQ (cpuLoadColour (0.84f).getARGB(), 0xffe0c040u);
    EXPECT_EQ (cpuLoadColour (0.85f).getARGB(), 0xffe04040u);
}

TEST (CpuMeter, ATinyLoadStillDrawsABarAndNoLoadDrawsNone)
{
    // Draws the meter off screen and returns one pixel at the left end of the bar. At 76 px wide,
    // a load of 0.001 is less than a tenth of a pixel, so it shows only if the bar has a minimum
    // width.
    auto barPixel = [] (float load)
    {
        CpuMeter meter;
        meter.setSize (76, 30);
        meter.load = load;   // as setValues leaves it: a step from 0 to 0.001 is below its threshold
        juce::Image image (juce::Image::ARGB, 76, 30, true);
        juce::Graphics g (image);
        meter.paint (g);
        return image.getPixelAt (11, 23);   // the bar's 1.5 px sit at 23..24.5
    };
    EXPECT_GT (barPixel (0.001f).getGreen(), 120);
    EXPECT_LT (barPixel (0.0f).getGreen(), 60);
}

TEST (CpuMeter, NoSnapshotSourceOpensNoPanel)
{
    CpuMeter meter;
    meter.openPanel();
    EXPECT_EQ (meter.panelWindow, nullptr);
}

} // namespace
