/*
 * Checks an analyser that passes audio through unchanged while keeping the latest 16384 frames for
 * reading back. The tests feed counting numbers, so each value read back tells which input frame
 * it came from, and then ask for the newest frames of a source. They also cover refused requests,
 * wrapping round the ring, reset, a second prepare and the text that names a frequency as a note.
 */
#include "effects/space/Spectrum.h"

#include "SpaceTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    // Left counts up from 1, right holds three times the left.
    Stereo counting (int frames, int from = 1)
    {
        Stereo s (frames);
        for (int i = 0; i < frames; ++i)
        {
            s.left[(size_t) i] = (float) (from + i);
            s.right[(size_t) i] = 3.0f * (float) (from + i);
        }
        return s;
    }

    std::vector<float> recent (const SpectrumEffect& fx, int source, int n)
    {
        // Filled with -1 so that a value left unwritten cannot pass for silence. A refused copy is
        // recorded as a failure, but the vector is still returned.
        std::vector<float> out ((size_t) n, -1.0f);
        EXPECT_TRUE (fx.copyRecent (source, out.data(), n));
        return out;
    }
}

//==============================================================================
TEST (Spectrum, CopyRecentRefusesBeforePrepareAndBeyondTheRing)
{
    Spectrum unprepared;
    float sentinel[4] { 7.0f, 7.0f, 7.0f, 7.0f };
    EXPECT_FALSE (unprepared.copyRecent (0, sentinel, 4));

    EffectHarness fx (makeSpectrum(), 48000.0, 512);
    auto& s = fx.as<Spectrum>();
    // One element more than the ring holds: the request for 16385 is refused, and after the
    // accepted one for 16384 the last element must still be 7.
    std::vector<float> big (16385, 7.0f);
    EXPECT_FALSE (s.copyRecent (0, big.data(), 16385));
    EXPECT_TRUE (s.copyRecent (0, big.data(), 16384));
    EXPECT_EQ (big[0], 0.0f);
    EXPECT_EQ (big[16384], 7.0f);

    // A count of zero or less succeeds without writing, unlike one that is too large.
    EXPECT_TRUE (s.copyRecent (0, sentinel, 0));
    EXPECT_TRUE (s.copyRecent (0, sentinel, -5));
    EXPECT_EQ (sentinel[0], 7.0f) << "nothing copied";
}

TEST (Spectrum, CopiesTheNewestFramesOldestFirstPerSource)
{
    EffectHarness fx (makeSpectrum(), 48000.0, 512);
    const auto in = counting (1000);
    const auto out = fx.run (in, Blocks::randomUpTo (512, 4));
    EXPECT_EQ (out.left, in.left) << "the audio passes untouched";
    EXPECT_EQ (out.right, in.right);

    auto& s = fx.as<Spectrum>();
    // Sources 1 and 2 are left and right. Source 3 is half their difference, (1000 - 3000) / 2 =
    // -1000, and source 0 half their sum, (1000 + 3000) / 2 = 2000.
    EXPECT_EQ (recent (s, 1, 3), (std::vector<float> { 998.0f, 999.0f, 1000.0f }));
    EXPECT_EQ (recent (s, 2, 3), (std::vector<float> { 2994.0f, 2997.0f, 3000.0f }));
    EXPECT_EQ (recent (s, 3, 2), (std::vector<float> { -999.0f, -1000.0f }));
    EXPECT_EQ (recent (s, 0, 2), (std::vector<float> { 1998.0f, 2000.0f }));
    EXPECT_EQ (recent (s, 9, 1), (std::vector<float> { 2000.0f })) << "any other source is the mix";
}

TEST (Spectrum, SideOfEqualChannelsIsSilentAndTheMixIsTheCommonSignal)
{
    EffectHarness fx (makeSpectrum(), 48000.0, 512);
    const auto in = signals::noise (4096, 0.5f, 3);
    Stereo equal (in.left, in.left);
    fx.run (equal);

    const auto side = recent (fx.as<Spectrum>(), 3, 4096);
    const auto mix = recent (fx.as<Spectrum>(), 0, 4096);
    EXPECT_EQ (peak (side), 0.0f);
    EXPECT_EQ (mix, in.left);
}

TEST (Spectrum, KeepsCountingRoundTheRingAndResetSilencesIt)
{
    EffectHarness fx (makeSpectrum(), 48000.0, 512);
    // More frames than the ring holds, so the oldest are overwritten and the first one left is
    // 20000 - 16383 = 3617. Whole numbers of this size are exact in a float, which allows
    // comparing for equality.
    fx.run (counting (20000));
    auto& s = fx.as<Spectrum>();
    const auto all = recent (s, 1, 16384);
    EXPECT_EQ (all.front(), 20000.0f - 16383.0f);
    EXPECT_EQ (all.back(), 20000.0f);

    fx.effect().reset();
    EXPECT_EQ (peak (recent (s, 0, 16384)), 0.0f);

    // Two new frames, 5 and 6; the zero read before them shows that nothing from before the reset
    // remains.
    fx.run (counting (2, 5));
    EXPECT_EQ (recent (s, 1, 3), (std::vector<float> { 0.0f, 5.0f, 6.0f }));
}

TEST (Spectrum, PrepareStoresTheRateAndKeepsTheRings)
{
    EffectHarness fx (makeSpectrum(), 48000.0, 512);
    auto& s = fx.as<Spectrum>();
    EXPECT_EQ (s.analysedRate(), 48000.0);
    fx.prepare (96000.0, 256);
    EXPECT_EQ (s.analysedRate(), 96000.0);
    EXPECT_TRUE (s.copyRecent (0, std::vector<float> (16).data(), 16));
}

TEST (Spectrum, NoteNameOfFrequency)
{
    struct Row { double hertz; const char* text; };
    // Cents are 1200 x log2 of the ratio to the nearest note: 430 Hz against 440 gives -39.8,
    // shown as -40. 1 Hz lies 36.38 semitones below MIDI note 0, so the nearest note is -36, which
    // is C-4, at -38 cents. Zero, negative and non-finite input gives an empty text.
    const Row rows[] = {
        { 440.0, "A4 +0c" },
        { 430.0, "A4 -40c" },
        { 261.6256, "C4 +0c" },
        { 27.5, "A0 +0c" },
        { 466.16, "A#4 +0c" },
        { 452.0, "A4 +47c" },
        { 16.3516, "C0 +0c" },
        { 1.0, "C-4 -38c" },
        { 0.0, "" },
        { -5.0, "" },
        { std::numeric_limits<double>::quiet_NaN(), "" },
        { std::numeric_limits<double>::infinity(), "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (noteNameOfFrequency (row.hertz), row.text) << row.hertz;
}
