#include "PadViewTestSupport.h"

#include "TempHome.h"
#include "pads/views/WaveEdit.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** A sample of `frames` frames whose left and right channels are made by `value`. */
std::shared_ptr<PadSample> madeSample (int frames, double rate, std::function<float (int)> value)
{
    auto s = std::make_shared<PadSample>();
    s->sampleRate = rate;
    s->length = frames;
    s->left.resize ((size_t) frames);
    s->right.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        s->left[(size_t) i] = s->right[(size_t) i] = value (i);
    return s;
}

/** A strip at the pad editor's size over pad 0 of a bank of its own. */
class WaveEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bank.onChange = [this] { ++bankChanges; };
        wave.onChange = [this] { ++changes; };
        wave.setSize (712, 146);
    }

    void give (std::shared_ptr<PadSample> s) { bank.installSample (0, std::move (s)); }

    void press (int x) { wave.mouseDown (test::pressOn (wave, juce::ModifierKeys::leftButtonModifier, { (float) x, 50.0f })); }
    void drag (int x) { wave.mouseDrag (test::pressOn (wave, juce::ModifierKeys::leftButtonModifier, { (float) x, 50.0f })); }

    /** The x of a fraction on the 712-pixel strip. */
    static int xOf (float fraction) { return 2 + juce::roundToInt (fraction * 708.0f); }

    SamplePads bank;
    WaveEdit wave { bank };
    int changes = 0, bankChanges = 0;
};

//==============================================================================
TEST_F (WaveEditTest, PixelsBecomeFractionsInsideTwoPixelMargins)
{
    struct Case
    {
        int x, width;
        float fraction;
    };
    const Case cases[] = {
        { 2, 712, 0.0f }, { 0, 712, 0.0f }, { 356, 712, 0.5f }, { 710, 712, 1.0f }, { 800, 712, 1.0f },
        { 3, 5, 1.0f },   // 5 wide: divided by 1
        { 2, 5, 0.0f },  { 3, 4, 1.0f }, { 3, 0, 1.0f }, { 3, 6, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (WaveEdit::fractionAt (c.x, c.width), c.fraction) << c.x << " of " << c.width;
}

TEST_F (WaveEditTest, APressTakesTheNearerHandleAndTheMiddleTakesTheStart)
{
    give (madeSample (48000, 48000.0, [] (int) { return 0.1f; }));
    bank.setStartEnd (0, 0.25f, 0.75f);
    changes = 0;

    press (356);   // fraction 0.5, exactly between the two
    EXPECT_FALSE (wave.isDraggingEnd());
    EXPECT_FLOAT_EQ (bank.pads[0].start.load(), 0.5f);
    EXPECT_FLOAT_EQ (bank.pads[0].end.load(), 0.75f);
    EXPECT_EQ (changes, 1);

    press (xOf (0.7f));
    EXPECT_TRUE (wave.isDraggingEnd());
    EXPECT_NEAR (bank.pads[0].end.load(), 0.7f, 0.002f);
    EXPECT_FLOAT_EQ (bank.pads[0].start.load(), 0.5f);
    EXPECT_EQ (changes, 2);
}

TEST_F (WaveEditTest, AHandleDraggedPastTheOtherStopsAThousandthBeforeIt)
{
    give (madeSample (48000, 48000.0, [] (int) { return 0.1f; }));
    bank.setStartEnd (0, 0.2f, 0.6f);

    press (xOf (0.2f));
    drag (xOf (0.9f));
    EXPECT_NEAR (bank.pads[0].start.load(), 0.599f, 1e-5f);
    EXPECT_FLOAT_EQ (bank.pads[0].end.load(), 0.6f);

    bank.setStartEnd (0, 0.2f, 0.6f);
    press (xOf (0.6f));
    ASSERT_TRUE (wave.isDraggingEnd());
    drag (0);
    EXPECT_NEAR (bank.pads[0].end.load(), 0.201f, 1e-5f);
    EXPECT_FLOAT_EQ (bank.pads[0].start.load(), 0.2f);
}

TEST_F (WaveEditTest, WithoutASampleTheMouseAndTheSlidersChangeNothing)
{
    press (300);
    drag (500);
    wave.startProxy.getActions().setValue (1.0);
    wave.endProxy.getActions().setValue (0.5);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (bankChanges, 0);
    EXPECT_FLOAT_EQ (bank.pads[0].start.load(), 0.0f);
    EXPECT_FLOAT_EQ (bank.pads[0].end.load(), 1.0f);
    EXPECT_DOUBLE_EQ (wave.startProxy.getActions().getValue(), 0.0);
    EXPECT_TRUE (wave.startTimeText().text.isEmpty());

    // A sample without a rate has no duration: the sliders change nothing either.
    give (madeSample (100, 0.0, [] (int) { return 0.0f; }));
    wave.endProxy.getActions().setValue (0.5);
    EXPECT_EQ (changes, 0);
}

TEST_F (WaveEditTest, TheSlidersReadAndSetTheTrimPointsInSeconds)
{
    give (madeSample (48000, 48000.0, [] (int) { return 0.1f; }));
    bank.setStartEnd (0, 0.25f, 1.0f);

    const auto& start = wave.startProxy.getActions();
    EXPECT_EQ (wave.startProxy.getTitle(), "Sample start");
    EXPECT_EQ (wave.startProxy.getDescription(), "Where playback starts, in seconds");
    EXPECT_EQ (wave.endProxy.getTitle(), "Sample end");
    EXPECT_DOUBLE_EQ (start.getValue(), 0.25);
    EXPECT_EQ (start.getText(), "0.250 seconds");
    EXPECT_DOUBLE_EQ (start.minimum, 0.0);
    EXPECT_DOUBLE_EQ (start.maximum, 3600.0);
    EXPECT_DOUBLE_EQ (start.interval, 0.01);

    // The start text at the handle: 0.25 of 708 columns is column 177.
    const auto text = wave.startTimeText();
    EXPECT_EQ (text.text, "0.250 s");
    EXPECT_EQ (text.area, juce::Rectangle<int> (182, 131, 70, 13));
    EXPECT_EQ (wave.endTimeText().text, "1.000 s");
    EXPECT_EQ (wave.endTimeText().area, juce::Rectangle<int> (637, 131, 70, 13));

    // Setting beyond the other point stops a thousandth before it; setStartEnd holds the rest.
    start.setValue (2.0);
    EXPECT_NEAR (bank.pads[0].start.load(), 0.999f, 1e-5f);
    wave.endProxy.getActions().setValue (0.0);
    EXPECT_NEAR (bank.pads[0].end.load(), 1.0f, 1e-5f);
    wave.endProxy.getActions().setValue (3600.0);
    EXPECT_FLOAT_EQ (bank.pads[0].end.load(), 1.0f);
    EXPECT_EQ (changes, 3);

    // The arrow keys step by the interval (ten with Shift).
    bank.setStartEnd (0, 0.25f, 1.0f);
    EXPECT_TRUE (wave.startProxy.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR (bank.pads[0].start.load(), 0.35f, 1e-5f);
}

TEST_F (WaveEditTest, ThePeakCacheReadsAtMost127FramesAColumnAndKeepsZeroInside)
{
    const auto s = madeSample (10000, 48000.0, [] (int i) { return i % 7 == 0 ? 0.8f : -0.3f + 0.0001f * (float) (i % 100); });
    PeakCache cache;
    cache.build (s.get(), 100);
    ASSERT_EQ (cache.peaks.size(), 100u);
    EXPECT_LE (cache.mostFramesInAColumn, 127);
    EXPECT_EQ (cache.mostFramesInAColumn, 100);   // 100 frames a column: all of them read
    for (const auto& [lowest, highest] : cache.peaks)
    {
        EXPECT_LE (lowest, 0.0f);
        EXPECT_GE (highest, 0.0f);
        EXPECT_FLOAT_EQ (highest, 0.8f);
    }

    // 10,000 frames over 10 columns: 1000 frames a column, every 15th read (67 frames).
    cache.build (s.get(), 10);
    EXPECT_EQ (cache.mostFramesInAColumn, 67);

    // A long sample costs no more a column.
    const auto longer = madeSample (5760000, 48000.0, [] (int) { return 0.25f; });
    cache.build (longer.get(), 712);
    EXPECT_LE (cache.mostFramesInAColumn, 127);
    EXPECT_FLOAT_EQ (cache.peaks[300].first, 0.0f);
    EXPECT_FLOAT_EQ (cache.peaks[300].second, 0.25f);

    // More columns than frames: every column reads at least one frame, within the sample.
    const auto tiny = madeSample (3, 48000.0, [] (int i) { return (float) i * 0.1f; });
    cache.build (tiny.get(), 10);
    EXPECT_EQ (cache.mostFramesInAColumn, 1);
    EXPECT_FLOAT_EQ (cache.peaks[9].second, 0.2f);
}

TEST_F (WaveEditTest, ThePeakCacheIsRebuiltOnlyForAnotherSampleOrWidthOrAfterSetPad)
{
    give (madeSample (48000, 48000.0, [] (int) { return 0.5f; }));
    const auto* s = bank.pads[0].sample.load();
    PeakCache& cache = wave.cache;
    cache.build (s, 708);
    cache.peaks[0] = { -9.0f, 9.0f };   // a mark that a recomputation would remove

    cache.build (s, 708);
    EXPECT_FLOAT_EQ (cache.peaks[0].second, 9.0f) << "same sample and width: reused";
    cache.build (s, 700);
    EXPECT_FLOAT_EQ (cache.peaks[0].second, 0.5f);

    cache.build (s, 708);
    cache.peaks[0] = { -9.0f, 9.0f };
    wave.setPad (0);   // the same pad: rebuilt anyway
    cache.build (s, 708);
    EXPECT_FLOAT_EQ (cache.peaks[0].second, 0.5f);

    give (madeSample (48000, 48000.0, [] (int) { return 0.25f; }));
    cache.build (bank.pads[0].sample.load(), 708);
    EXPECT_FLOAT_EQ (cache.peaks[0].second, 0.25f);

    cache.build (nullptr, 708);
    EXPECT_EQ (cache.peaks.size(), 708u);
    EXPECT_FLOAT_EQ (cache.peaks[0].second, 0.0f);
    cache.build (nullptr, -3);
    EXPECT_TRUE (cache.peaks.empty());
}

TEST_F (WaveEditTest, PaintingShowsTheWaveTheHandlesAndDimsWhatDoesNotPlay)
{
    // A silent sample: a one-pixel line across the middle.
    give (madeSample (48000, 48000.0, [] (int) { return 0.0f; }));
    auto image = test::paintedImageOf (wave);
    const int y0 = 4 + 138 / 2;
    EXPECT_EQ (image.getPixelAt (300, y0).getARGB(), WaveEdit::waveColour);
    EXPECT_EQ (image.getPixelAt (300, y0 - 1).getARGB(), WaveEdit::background);
    EXPECT_EQ (image.getPixelAt (300, y0 + 1).getARGB(), WaveEdit::background);

    // A full-scale square wave fills the strip; outside the region it is darkened.
    give (madeSample (48000, 48000.0, [] (int i) { return (i / 10) % 2 == 0 ? 1.0f : -1.0f; }));
    bank.setStartEnd (0, 0.25f, 0.75f);
    image = test::paintedImageOf (wave);
    EXPECT_EQ (image.getPixelAt (300, 20).getARGB(), WaveEdit::waveColour);
    EXPECT_EQ (image.getPixelAt (300, 120).getARGB(), WaveEdit::waveColour);
    const auto dimmed = juce::Colour (WaveEdit::waveColour).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0xa0));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (100, 60), dimmed));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (650, 60), dimmed));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (300, 60), juce::Colour (WaveEdit::waveColour)));

    // The handles: two pixels at xs + 1 and xe + 1 (xs = 0.25 x 708 = 177, xe = 531).
    for (const int x : { 178, 179, 532, 533 })
        EXPECT_EQ (image.getPixelAt (x, 60).getARGB(), WaveEdit::handleColour) << x;
}

TEST_F (WaveEditTest, AnEmptyPadShowsOnlyTheDropHint)
{
    const auto image = test::paintedImageOf (wave);
    // No wave and no handles: the strip's colour everywhere outside the centred hint.
    for (const auto& at : { juce::Point<int> (10, 10), juce::Point<int> (700, 130), juce::Point<int> (3, 73) })
        EXPECT_EQ (image.getPixelAt (at.x, at.y).getARGB(), WaveEdit::background);
    EXPECT_EQ (wave.getTitle(), "Sample waveform");
}

} // namespace
