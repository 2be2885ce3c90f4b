/*
 * Feeds synthetic tones, silence and level or pitch changes to the tracker and checks the frames
 * and pitch marks it produces. Most signals go through feed, which cuts them into blocks and hands
 * each finished frame to a recorder; the tests then read the recorded copies or ask the tracker
 * for frames and marks by number. Sizes such as hop and window follow from the sample rate and the
 * range index, so prepare comes first in each test. The expected sample counts, such as 130 per
 * hop and 288 per default period, hold at 48 kHz.
 */
#include "effects/framework/PitchTracker.h"

#include "AllocationCounter.h"
#include "PitchSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ondrel;

namespace
{
    using test::sine;
    using Recorder = test::PitchFrameRecorder;

    // Writes the same shift to every voice of a frame, voiced or not, so the harmonizer path has
    // shifted output to render in the allocation test.
    struct ShiftAll : PitchFrameHandler
    {
        float shift = 0.0f;
        void handlePitchFrame (PitchFrame& f) noexcept override
        {
            for (auto& s : f.voiceShift)
                s = shift;
        }
    };

    void feed (PitchTracker& t, const std::vector<float>& x, PitchFrameHandler& h, const PitchVoiceParams& p,
               std::vector<float>* out = nullptr, int block = 256)
    {
        // One scratch block receives the output of every call and is overwritten by the next. It
        // is allocated here, so a test that counts allocations has to call the tracker directly
        // instead of using feed.
        std::vector<float> buffer ((size_t) block);
        for (size_t i = 0; i < x.size(); i += (size_t) block)
        {
            // The last block may be shorter: 6500 samples in blocks of 256 make 25 full blocks and
            // one of 100.
            const int n = (int) std::min ((size_t) block, x.size() - i);
            t.analyseForPitchCorrector (x.data() + i, n, buffer.data(), p, h);
            if (out != nullptr)
                out->insert (out->end(), buffer.begin(), buffer.begin() + n);
        }
    }
}

//==============================================================================
namespace
{
struct TrackerSizeRow
{
    double rate;
    int range;
    // All but decimation and lags are in samples at the full rate. In these rows lags is longest /
    // decimation rounded up, plus 2: 534 / 4 gives 134, hence 136.
    int decimation, hop, longest, shortest, defaultPeriod, latency, lags;
};

class PitchTrackerSizes : public ::testing::TestWithParam<TrackerSizeRow> {};
} // namespace

TEST_P (PitchTrackerSizes, DerivesSizesFromRateAndRange)
{
    const auto row = GetParam();
    PitchTracker t;
    t.prepare (row.rate);
    // The range is set after prepare, so the sizes read below must have been derived again for the
    // new range, not left at those prepare chose.
    t.setRange (row.range);
    EXPECT_EQ (t.decimationFactor(), row.decimation);
    EXPECT_EQ (t.hopSize(), row.hop);
    EXPECT_EQ (t.longestPeriod(), row.longest);
    EXPECT_EQ (t.shortestPeriod(), row.shortest);
    EXPECT_EQ (t.defaultPeriod(), row.defaultPeriod);
    EXPECT_EQ (t.latencySamples(), row.latency);
    EXPECT_EQ (t.lagCount(), row.lags);
    // Lags count decimated samples, so the product converts back to the full rate: 136 x 4 = 544
    // samples.
    EXPECT_EQ (t.frameCentreOffset(), row.lags * row.decimation);
}

INSTANTIATE_TEST_SUITE_P (Rates, PitchTrackerSizes, ::testing::Values (
    TrackerSizeRow { 48000.0, 1, 4, 130, 534, 48, 288, 1528, 136 },
    // 65 Hz: ceil (48000 / 65) = 739, latency ceil (739 x 2.8) + 32
    TrackerSizeRow { 48000.0, 0, 4, 130, 739, 48, 288, 2102, 187 },
    TrackerSizeRow { 48000.0, 4, 4, 130, 172, 48, 288, 514, 45 },
    // 44.1 kHz: decimation round (3.675) = 4, hop round (119.07) = 119
    TrackerSizeRow { 44100.0, 1, 4, 119, 490, 44, 265, 1404, 125 },
    // 96 kHz: decimation 8, hop round (259.2) = 259
    TrackerSizeRow { 96000.0, 1, 8, 259, 1067, 96, 576, 3020, 136 },
    // Out-of-range indices are clamped.
    TrackerSizeRow { 48000.0, 9, 4, 130, 172, 48, 288, 514, 45 }));

TEST (PitchTracker, RingsCoverTheLowestPitchAtEveryRate)
{
    PitchTracker t;
    t.prepare (48000.0);
    EXPECT_EQ (t.inputRingLength(), 16384);  // >= 12 x ceil (48000 / 55) = 10476
    EXPECT_EQ (t.voiceRingLength(), 16384);  // >= 10 x 873
    EXPECT_EQ (t.rangeIndex(), 1);
    // One mark exists before any audio arrives: unvoiced, at position 0, with the default period.
    // Later marks can therefore be measured against a predecessor.
    ASSERT_NE (t.mark (0), nullptr);
    EXPECT_EQ (t.mark (0)->position, 0);
    EXPECT_FALSE (t.mark (0)->voiced);
    EXPECT_EQ (t.mark (0)->period, 288.0f);
}

//==============================================================================
namespace
{
class PitchTrackerRates : public ::testing::TestWithParam<double> {};
} // namespace

TEST_P (PitchTrackerRates, SineAt220HzGivesVoicedFramesOnNote57)
{
    const double rate = GetParam();
    PitchTracker t;
    t.prepare (rate);
    Recorder rec;
    feed (t, sine (rate, 220.0, -20.0, (int) rate), rec, {});

    int voiced = 0, checked = 0;
    for (const auto& f : rec.frames)
    {
        // At 48 kHz the window is 2 x 136 x 4 = 1088 samples, a little over eight hops of 130, so
        // frame 20 is well clear of the start.
        if (f.number < 20)  // the first frames wait for a full analysis window
            continue;
        ++checked;
        if (f.voiced)
        {
            ++voiced;
            EXPECT_NEAR (f.note, 57.0f, 0.1f) << "frame " << f.number;
            EXPECT_GT (f.confidence, 0.9f) << "frame " << f.number;
            EXPECT_NEAR (f.period, rate / 220.0, 0.5);
        }
    }
    // The checks in the loop look only at voiced frames, so this comparison is what makes a single
    // dropped frame fail.
    EXPECT_EQ (voiced, checked);
    // Guards against passing on too few frames: one second at 48 kHz gives 48000 / 130 = 369
    // frames, of which 350 are checked.
    EXPECT_GT (checked, 300);
}

INSTANTIATE_TEST_SUITE_P (Rates, PitchTrackerRates, ::testing::Values (44100.0, 48000.0, 96000.0));

//==============================================================================
namespace
{
    // A sung-like tone: eight harmonics falling by 1/k and a 5.5 Hz vibrato of
    // +-depth semitones, peaking near -25 dBFS.
    std::vector<float> vibratoTone (double hz, double depthSemitones, int n)
    {
        std::vector<float> x ((size_t) n);
        double phase = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // The exponent swings the frequency evenly in semitones. At 220 Hz and a depth of 0.3
            // it moves between about 216.2 and 223.8 Hz.
            const double f = hz * std::pow (2.0, depthSemitones / 12.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * i / 48000.0));
            // The phase is summed step by step because the frequency changes with every sample.
            // Multiplying the current frequency by the elapsed time would make the phase swing
            // wider and wider as i grows. The harmonics below use multiples of this phase and so
            // stay locked to the fundamental.
            phase += 2.0 * juce::MathConstants<double>::pi * f / 48000.0;
            double v = 0.0;
            for (int k = 1; k <= 8; ++k)
                v += std::sin (k * phase) / k;
            x[(size_t) i] = (float) (0.02 * v);
        }
        return x;
    }
}

namespace
{
class PitchTrackerVoices : public ::testing::TestWithParam<double> {};
} // namespace

// The detector prefers the shortest lag only by 0.001 per lag over a deeper dip, so
// a perfectly steady synthetic tone whose period is not a whole number of analysis
// samples can settle on a multiple of its period, where the dip happens to be deeper.
// A voice never holds its pitch that still: with vibrato the dip at the period is the
// deepest and the tracker follows the note.
TEST_P (PitchTrackerVoices, HarmonicToneWithVibratoIsTrackedOnItsNote)
{
    const double hz = GetParam();
    const double centre = 69.0 + 12.0 * std::log2 (hz / 440.0);
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    feed (t, vibratoTone (hz, 0.3, 48000 * 2), rec, {});

    int voiced = 0, checked = 0;
    std::vector<float> notes;
    for (const auto& f : rec.frames)
    {
        if (f.number < 20)
            continue;
        ++checked;
        if (! f.voiced)
            continue;
        ++voiced;
        notes.push_back (f.note);
        // The tolerance has to cover the vibrato itself, 0.3 semitones either way, and leaves 0.15
        // for the tracker.
        EXPECT_NEAR (f.note, centre, 0.45) << hz << " Hz, frame " << f.number;
    }
    EXPECT_EQ (voiced, checked) << hz;
    // Stops the test before the median below would index an empty vector.
    ASSERT_FALSE (notes.empty());
    std::sort (notes.begin(), notes.end());
    // Two seconds hold 11 whole vibrato cycles, so the swings above and below the note balance and
    // the median can be held to a much tighter limit than single frames.
    EXPECT_NEAR (notes[notes.size() / 2], centre, 0.1) << hz;
}

INSTANTIATE_TEST_SUITE_P (Pitches, PitchTrackerVoices, ::testing::Values (110.0, 150.0, 220.0, 233.0, 330.0, 440.0, 700.0));

TEST (PitchTracker, QuietSineBelowTheGateIsUnvoiced)
{
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    feed (t, sine (48000.0, 220.0, -60.0, 24000), rec, {});

    // Without any frames the loop below would pass without checking anything.
    ASSERT_FALSE (rec.frames.empty());
    for (const auto& f : rec.frames)
        EXPECT_FALSE (f.voiced) << "frame " << f.number;
}

TEST (PitchTracker, SilenceWithTheGateOpenHoldsTheLastPitchForSixFrames)
{
    PitchTracker t;
    t.prepare (48000.0);
    PitchVoiceParams p;
    p.levelGateDb = -200.0f;  // silence is analysed too, and shows no pitch
    Recorder rec;
    auto x = sine (48000.0, 220.0, -20.0, 24000);
    x.resize (48000, 0.0f);
    feed (t, x, rec, p);

    int lastReal = -1;
    // Held frames are voiced too but carry confidence 0.3, so the threshold of 0.31 picks out the
    // last frame with a pitch of its own.
    for (int i = 0; i < (int) rec.frames.size(); ++i)
        if (rec.frames[(size_t) i].voiced && rec.frames[(size_t) i].confidence > 0.31f)
            lastReal = i;

    ASSERT_GT (lastReal, 0);
    // Ensures that all six held frames and at least one frame after them exist before they are
    // read.
    ASSERT_LT (lastReal + 7, (int) rec.frames.size());
    const auto& last = rec.frames[(size_t) lastReal];
    for (int i = lastReal + 1; i <= lastReal + 6; ++i)
    {
        const auto& f = rec.frames[(size_t) i];
        EXPECT_TRUE (f.voiced) << "frame " << i;
        EXPECT_FLOAT_EQ (f.confidence, 0.3f);
        EXPECT_FLOAT_EQ (f.period, last.period);
        EXPECT_FLOAT_EQ (f.note, last.note);
    }
    for (int i = lastReal + 7; i < (int) rec.frames.size(); ++i)
        EXPECT_FALSE (rec.frames[(size_t) i].voiced) << "frame " << i;
}

TEST (PitchTracker, ToneThatStopsIsHeldThenUnvoiced)
{
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    auto x = sine (48000.0, 220.0, -20.0, 24000);
    x.resize (48000, 0.0f);
    feed (t, x, rec, {});

    int lastReal = -1, holds = 0;
    for (int i = 0; i < (int) rec.frames.size(); ++i)
        if (rec.frames[(size_t) i].voiced && rec.frames[(size_t) i].confidence > 0.31f)
            lastReal = i;
    ASSERT_GT (lastReal, 0);
    // Counts the run of held frames up to the first unvoiced one. With the default gate any length
    // from one to six is accepted, while the test with the gate lowered demands exactly six.
    for (int i = lastReal + 1; i < (int) rec.frames.size() && rec.frames[(size_t) i].voiced; ++i)
    {
        EXPECT_FLOAT_EQ (rec.frames[(size_t) i].confidence, 0.3f);
        EXPECT_FLOAT_EQ (rec.frames[(size_t) i].period, rec.frames[(size_t) lastReal].period);
        ++holds;
    }
    EXPECT_GE (holds, 1);
    EXPECT_LE (holds, 6);
    EXPECT_FALSE (rec.frames.back().voiced);
}

TEST (PitchTracker, FramesAreKeptByNumber)
{
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    feed (t, sine (48000.0, 220.0, -20.0, 130 * 50), rec, {});
    // 6500 samples at a hop of 130 complete exactly 50 frames, numbered from 1, although the
    // blocks of 256 do not line up with the hops.
    EXPECT_EQ (t.latestFrameNumber(), 50);
    ASSERT_EQ (rec.frames.size(), 50u);
    EXPECT_EQ (rec.frames.front().number, 1);
    ASSERT_NE (t.frame (50), nullptr);
    EXPECT_EQ (t.frame (51), nullptr);
    EXPECT_EQ (t.frame (-1), nullptr);
}

TEST (PitchTracker, VoicedMarksFollowThePeriod)
{
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    feed (t, sine (48000.0, 220.0, -20.0, 48000), rec, {});

    int voicedMarks = 0;
    // Takes the newest 100 marks. At about 218 samples each they span some 21800 of the 48000
    // samples, which keeps the start of the tone out of the check.
    for (auto i = t.markCount() - 100; i < t.markCount(); ++i)
    {
        const auto* m = t.mark (i);
        ASSERT_NE (m, nullptr);
        if (m->voiced)
        {
            ++voicedMarks;
            EXPECT_NEAR (m->period, 48000.0 / 220.0, 1.5);
        }
    }
    EXPECT_EQ (voicedMarks, 100);
}

TEST (PitchTracker, UnvoicedInputAdvancesMarksByTheDefaultPeriod)
{
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    feed (t, std::vector<float> (48000, 0.0f), rec, {});
    // Silence yields about 48000 / 288 = 166 marks. Having more than 100 keeps i - 1 below a valid
    // index in the loop.
    ASSERT_GT (t.markCount(), 100);
    for (auto i = t.markCount() - 50; i < t.markCount(); ++i)
    {
        EXPECT_FALSE (t.mark (i)->voiced);
        EXPECT_EQ (t.mark (i)->position - t.mark (i - 1)->position, 288);
    }
}

TEST (PitchTracker, OctaveJumpOfOneFrameKeepsThePreviousPeriod)
{
    // 220 Hz, then a short burst of 440 Hz: the first 440 Hz frames keep the 220 Hz period.
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    auto x = sine (48000.0, 220.0, -20.0, 24000);
    const auto high = sine (48000.0, 440.0, -20.0, 2000);
    // Half a second of 220 Hz is 110 whole cycles, so the burst starts at the zero crossing where
    // the tone ends and the joint has no jump.
    x.insert (x.end(), high.begin(), high.end());
    feed (t, x, rec, {});

    // Frames whose analysis window lies wholly inside the burst.
    const int windowSamples = 2 * t.lagCount() * t.decimationFactor();
    int inside = 0;
    for (const auto& f : rec.frames)
    {
        // Frame n ends at sample n x 130 and looks back 1088 samples. Frame 193 is the first to
        // qualify, as 25090 - 1088 = 24002, and frame 200 is the last, so eight frames must keep a
        // period near 218 instead of 109.
        if (f.number * 130 - windowSamples >= 24000)
        {
            ++inside;
            EXPECT_TRUE (f.voiced);
            EXPECT_NEAR (f.period, 48000.0f / 220.0f, 1.0f) << "frame " << f.number;
        }
    }
    EXPECT_GT (inside, 3);
}

TEST (PitchTracker, ResetForgetsEverything)
{
    PitchTracker t;
    t.prepare (48000.0);
    Recorder rec;
    feed (t, sine (48000.0, 220.0, -20.0, 12000), rec, {});
    t.reset();
    EXPECT_EQ (t.sampleCount(), 0);
    // The count returns to 1, not 0, because the starting mark is put back as after prepare.
    EXPECT_EQ (t.markCount(), 1);
    EXPECT_EQ (t.frame (10), nullptr);
}

TEST (PitchTracker, AnalysisDoesNotAllocate)
{
    PitchTracker t;
    t.prepare (48000.0);
    ShiftAll owner;
    owner.shift = 5.0f;
    const auto x = sine (48000.0, 220.0, -20.0, 48000);
    std::vector<float> a (4096), b (4096);
    float* outs[2] = { a.data(), b.data() };

    // Counting starts here, after the signal, the output buffers and the tracker have made their
    // own allocations.
    ondrel::test::AllocationCounter::ScopedArm arm;
    for (size_t i = 0; i + 4096 <= x.size(); i += 4096)
        t.analyseForHarmonizer (x.data() + i, 4096, outs, 2, {}, owner);
    // Changing the range is counted as well. Range 0 raises the longest period from 534 to 739
    // samples, and the storage made by prepare must already be large enough for it.
    t.setRange (0);
    t.analyseForHarmonizer (x.data(), 4096, outs, 2, {}, owner);
    EXPECT_EQ (arm.allocations(), 0u);
}
