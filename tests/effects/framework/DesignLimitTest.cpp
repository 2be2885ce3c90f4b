// Filters designed above half the sample rate turn unstable: every shared designer limits
// its frequency to 0.49 x rate, while caches keep the value asked for.

#include "effects/framework/BandPassBiquad.h"
#include "effects/framework/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace ondrel;

namespace
{
    enum class Kind { lowPass, highPass, peak, lowShelf, highShelf, bandPass };

    // Runs the designer that belongs to the kind and returns its result as a plain Biquad, so that
    // one test can compare and run them all alike.
    Biquad designed (Kind kind, double freqHz, double rate)
    {
        // The peaking and shelf designers return bare coefficients; they are narrowed to float for
        // a filter that can process samples.
        auto fromCoeffs = [] (const BiquadCoeffs& c)
        {
            Biquad f;
            f.b0 = (float) c.b0; f.b1 = (float) c.b1; f.b2 = (float) c.b2;
            f.a1 = (float) c.a1; f.a2 = (float) c.a2;
            return f;
        };

        switch (kind)
        {
            case Kind::lowPass:
            case Kind::highPass:
            {
                Biquad f;
                f.setLowOrHighPass (kind == Kind::highPass, (float) freqHz, rate, 0.70710678);
                return f;
            }
            case Kind::peak:      return fromCoeffs (designPeakingBiquad (freqHz, 12.0, 2.0, rate));
            case Kind::lowShelf:  return fromCoeffs (designShelfBiquad (false, freqHz, -9.0, 0.7, rate));
            case Kind::highShelf: return fromCoeffs (designShelfBiquad (true, freqHz, 9.0, 0.7, rate));
            case Kind::bandPass:
            {
                BandPassBiquad f;
                designBandPass (f, freqHz, 4.0, rate);
                return f;
            }
        }

        return {};
    }

    /** Both poles inside the unit circle (the stability triangle of a2 and a1). */
    bool isStable (const Biquad& f)
    {
        // For poles of z² + a1 z + a2: with a2 = 0.95, a1 = -1.9 passes and a1 = -1.96 does not. A
        // NaN coefficient makes the comparisons false, so it counts as unstable.
        return std::abs (f.a2) < 1.0f && std::abs (f.a1) < 1.0f + f.a2;
    }

    struct Row
    {
        Kind kind;
        double rate;
    };

    class DesignAboveTheLimit : public ::testing::TestWithParam<Row> {};

    TEST_P (DesignAboveTheLimit, TwentyKilohertzStaysStableAtLowRates)
    {
        const auto [kind, rate] = GetParam();
        const auto f = designed (kind, 20000.0, rate);
        // 20 kHz lies above both limits, 10804.5 Hz at 22050 and 15680 Hz at 32000. The
        // coefficients must match the design at the limit bit for bit, so the frequency has to be
        // limited before anything is computed from it.
        const auto atLimit = designed (kind, 0.49 * rate, rate);

        EXPECT_TRUE (isStable (f));
        EXPECT_EQ (f.b0, atLimit.b0);
        EXPECT_EQ (f.b1, atLimit.b1);
        EXPECT_EQ (f.b2, atLimit.b2);
        EXPECT_EQ (f.a1, atLimit.a1);
        EXPECT_EQ (f.a2, atLimit.a2);

        // A second of noise stays bounded.
        auto run = f;
        // A fixed seed makes every run repeat the same noise; the unsigned multiplication wraps by
        // definition.
        std::uint32_t seed = 1;
        float largest = 0.0f;

        for (int i = 0; i < (int) rate; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly and are scaled from 0..16777215 to -1 up to
            // just below 1.
            const float x = (float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
            largest = std::max (largest, std::abs (run.processSample (x)));
        }

        EXPECT_TRUE (std::isfinite (largest));
        EXPECT_LT (largest, 100.0f);
    }

    INSTANTIATE_TEST_SUITE_P (Designers, DesignAboveTheLimit, ::testing::Values (
        Row { Kind::lowPass, 22050.0 }, Row { Kind::highPass, 22050.0 }, Row { Kind::peak, 22050.0 },
        Row { Kind::lowShelf, 22050.0 }, Row { Kind::highShelf, 22050.0 }, Row { Kind::bandPass, 22050.0 },
        Row { Kind::lowPass, 32000.0 }, Row { Kind::highPass, 32000.0 }, Row { Kind::peak, 32000.0 },
        Row { Kind::lowShelf, 32000.0 }, Row { Kind::highShelf, 32000.0 }, Row { Kind::bandPass, 32000.0 }));

    TEST (DesignLimit, NothingChangesFrom44100HzUp)
    {
        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            EXPECT_EQ (limitDesignFrequency (20000.0, rate), 20000.0) << rate;
            // 0.49 x 44100 is 21609, so 21608 Hz is just inside the limit at the lowest of these
            // rates.
            EXPECT_EQ (limitDesignFrequency (21608.0, rate), 21608.0) << rate;
        }

        EXPECT_EQ (limitDesignFrequency (30000.0, 48000.0), 0.49 * 48000.0);
        // NaN must come through as NaN and not be turned into the limit, which would hide a bad
        // input.
        EXPECT_TRUE (std::isnan (limitDesignFrequency (std::nan (""), 48000.0)));
    }

    TEST (DesignLimit, CachesKeepTheFrequencyAskedFor)
    {
        Biquad lp;
        lp.setLowOrHighPass (false, 20000.0f, 32000.0, 0.70710678);
        // If the limited 15680 Hz were stored instead, a repeated request for 20000 Hz would never
        // match it and would design the filter again on every call.
        EXPECT_EQ (lp.lastCutoff, 20000.0f);

        // The limited frequency is another request: it designs again, to the same section.
        const float b0 = lp.b0;
        // Zero serves as a marker: it survives the repeated request, which is served from the
        // cache, and is overwritten as soon as a design really runs.
        lp.b0 = 0.0f;
        lp.setLowOrHighPass (false, 20000.0f, 32000.0, 0.70710678);
        EXPECT_EQ (lp.b0, 0.0f);
        lp.setLowOrHighPass (false, (float) (0.49 * 32000.0), 32000.0, 0.70710678);
        EXPECT_EQ (lp.b0, b0);

        BandPassBiquad bp;
        designBandPass (bp, 18000.0, 2.0, 22050.0);
        // Well above the limit of 10804.5 Hz at this rate, yet stored as requested.
        EXPECT_EQ (bp.lastFrequency, 18000.0);
    }
}
