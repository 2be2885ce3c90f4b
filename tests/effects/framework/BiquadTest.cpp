/*
 * Checks a second-order filter in single precision and the double-precision designers for peaks
 * and shelves. A design is judged in two ways: its coefficients are put into the transfer function
 * and measured at chosen frequencies, or samples are run through it and compared with a separate
 * calculation. Biquad remembers its last cutoff and two delay values, so the order of
 * setLowOrHighPass, process and reset matters, and several tests are about just that. The
 * designers hand back coefficients alone, with no history to clear.
 */
#include "effects/framework/Biquad.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace ondrel;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** |H(e^jw)| of normalised coefficients at freqHz. */
    double magnitudeAt (double b0, double b1, double b2, double a1, double a2, double freqHz, double rate)
    {
        // z1 is a delay of one sample on the unit circle. The leading denominator coefficient is
        // taken as 1, and a1 and a2 are added there, which is why a recursion with the same values
        // has to subtract them.
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * freqHz / rate);
        const auto z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }

    // The filter's values are floats, so its gains are checked to about 1e-5, not to the 1e-9 used
    // for the designers.
    double magnitudeAt (const Biquad& f, double freqHz, double rate)
    {
        return magnitudeAt (f.b0, f.b1, f.b2, f.a1, f.a2, freqHz, rate);
    }

    double magnitudeAt (const BiquadCoeffs& c, double freqHz, double rate)
    {
        return magnitudeAt (c.b0, c.b1, c.b2, c.a1, c.a2, freqHz, rate);
    }

    double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

    //==============================================================================
    struct Setup
    {
        double rate;
        double q;
    };

    // GoogleTest prints the row with this when a test fails. It must be in the namespace of Setup
    // to be found by argument-dependent lookup.
    std::ostream& operator<< (std::ostream& os, const Setup& s)
    {
        return os << s.rate << " Hz, q " << s.q;
    }

    class BiquadAtRate : public ::testing::TestWithParam<Setup> {};

    TEST_P (BiquadAtRate, LowPassAtAQuarterOfTheRate)
    {
        const auto s = GetParam();
        Biquad f;
        // At a quarter of the rate the cutoff angle is pi / 2, whose cosine is 0, so a1 vanishes.
        // b1 = 2 b0 with b2 = b0 puts a double zero at half the rate, hence the gain of 0 there.
        f.setLowOrHighPass (false, (float) (s.rate / 4.0), s.rate, s.q);

        EXPECT_FLOAT_EQ (f.b1, 2.0f * f.b0);
        EXPECT_EQ (f.b2, f.b0);
        EXPECT_NEAR (f.a1, 0.0f, 1.0e-6f);
        EXPECT_NEAR (magnitudeAt (f, 0.0, s.rate), 1.0, 1.0e-5);
        EXPECT_NEAR (magnitudeAt (f, s.rate / 2.0, s.rate), 0.0, 1.0e-5);
        EXPECT_NEAR (magnitudeAt (f, s.rate / 4.0, s.rate), s.q, 1.0e-4);  // |H| at the cutoff is q
    }

    TEST_P (BiquadAtRate, HighPassAtAQuarterOfTheRate)
    {
        const auto s = GetParam();
        Biquad f;
        f.setLowOrHighPass (true, (float) (s.rate / 4.0), s.rate, s.q);

        // The opposite sign of b1 moves the double zero to 0 Hz.
        EXPECT_FLOAT_EQ (f.b1, -2.0f * f.b0);
        EXPECT_NEAR (f.a1, 0.0f, 1.0e-6f);
        EXPECT_NEAR (magnitudeAt (f, 0.0, s.rate), 0.0, 1.0e-5);
        EXPECT_NEAR (magnitudeAt (f, s.rate / 2.0, s.rate), 1.0, 1.0e-5);
    }

    TEST_P (BiquadAtRate, ButterworthCascadeIsThreeDecibelsDownAtTheCutoff)
    {
        // The engine's fourth-order strip filters: two sections with these q values.
        const auto s = GetParam();
        Biquad a, b;
        // Each section has a gain of q at the cutoff, and 0.5411961 x 1.3065630 = 0.7071, which is
        // -3.01 dB. The q values are fixed, so the row supplies just the rate.
        a.setLowOrHighPass (true, 1000.0f, s.rate, 0.5411961);
        b.setLowOrHighPass (true, 1000.0f, s.rate, 1.3065630);

        const double atCutoff = magnitudeAt (a, 1000.0, s.rate) * magnitudeAt (b, 1000.0, s.rate);
        EXPECT_NEAR (20.0 * std::log10 (atCutoff), -3.0103, 0.01);

        const double octaveBelow = magnitudeAt (a, 500.0, s.rate) * magnitudeAt (b, 500.0, s.rate);
        // An ideal fourth-order filter is 10 log10 (1 + 2^8) = 24.1 dB down one octave below the
        // cutoff. The margin leaves room for the frequency warping of the digital design.
        EXPECT_NEAR (20.0 * std::log10 (octaveBelow), -24.1, 0.3);
    }

    TEST_P (BiquadAtRate, ProcessMatchesADoublePrecisionReference)
    {
        const auto s = GetParam();
        Biquad f;
        f.setLowOrHighPass (false, 2000.0f, s.rate, s.q);

        std::vector<float> x (257);
        juce::Random random (42);

        for (auto& v : x)
            v = random.nextFloat() * 2.0f - 1.0f;

        auto y = x;
        f.process (y.data(), (int) y.size());

        // The reference keeps past inputs and outputs in double precision instead of the filter's
        // z1 and z2. It borrows the filter's coefficients, so it checks the arithmetic of process
        // and not the design.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (size_t i = 0; i < x.size(); ++i)
        {
            const double in = x[i];
            const double out = f.b0 * in + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
            x2 = x1; x1 = in; y2 = y1; y1 = out;
            ASSERT_NEAR (y[i], out, 1.0e-4) << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P (Rates, BiquadAtRate, ::testing::Values (
        Setup { 44100.0, 0.70710678 }, Setup { 48000.0, 0.5411961 },
        Setup { 96000.0, 1.3065630 }, Setup { 48000.0, 4.0 }));

    //==============================================================================
    TEST (Biquad, NewQAtTheSameCutoffKeepsTheCoefficients)
    {
        Biquad f;
        f.setLowOrHighPass (false, 1000.0f, 48000.0, 0.7071);
        const Biquad first = f;

        // The cutoff alone decides whether coefficients are computed again. A new q, rate or type
        // at the same cutoff is ignored, so a caller who changes one of these has to reset the
        // filter first.
        f.setLowOrHighPass (false, 1000.0f, 48000.0, 3.0);
        f.setLowOrHighPass (false, 1000.0f, 96000.0, 3.0);
        f.setLowOrHighPass (true, 1000.0f, 96000.0, 3.0);
        EXPECT_EQ (f.b0, first.b0);
        EXPECT_EQ (f.b1, first.b1);
        EXPECT_EQ (f.b2, first.b2);
        EXPECT_EQ (f.a1, first.a1);
        EXPECT_EQ (f.a2, first.a2);
        EXPECT_EQ (f.lastCutoff, 1000.0f);
    }

    TEST (Biquad, ResetMakesTheNextCallRecompute)
    {
        Biquad f;
        f.setLowOrHighPass (false, 1000.0f, 48000.0, 0.7071);
        float sample = 1.0f;
        f.process (&sample, 1);
        // The impulse must leave something in the delay, or the zeros after reset would prove
        // nothing.
        EXPECT_NE (f.z1, 0.0f);

        f.reset();
        EXPECT_EQ (f.z1, 0.0f);
        EXPECT_EQ (f.z2, 0.0f);
        // -1 is no cutoff that a caller would ask for, so the next call cannot match it and has to
        // compute.
        EXPECT_EQ (f.lastCutoff, -1.0f);

        f.setLowOrHighPass (false, 1000.0f, 48000.0, 3.0);
        Biquad fresh;
        fresh.setLowOrHighPass (false, 1000.0f, 48000.0, 3.0);
        EXPECT_EQ (f.a2, fresh.a2);
        EXPECT_EQ (f.b0, fresh.b0);
    }

    TEST (Biquad, NaNCutoffAlwaysRecomputes)
    {
        Biquad f;
        f.setLowOrHighPass (false, 1000.0f, 48000.0, 0.7071);
        // NaN is unequal to everything, itself included, so the comparison of cutoffs cannot skip
        // the work. The next call asks for 1000 again, as before the NaN; if it were skipped, the
        // filter would stay NaN for good.
        f.setLowOrHighPass (false, std::numeric_limits<float>::quiet_NaN(), 48000.0, 0.7071);
        EXPECT_TRUE (std::isnan (f.b0));

        f.setLowOrHighPass (false, 1000.0f, 48000.0, 0.7071);
        EXPECT_TRUE (std::isfinite (f.b0));
        EXPECT_EQ (f.lastCutoff, 1000.0f);
    }

    TEST (Biquad, DefaultFilterPassesTheSignal)
    {
        Biquad f;
        float x[5] = { 1.0f, -0.5f, 0.25f, 0.0f, 2.0f };
        const std::vector<float> before (x, x + 5);
        f.process (x, 5);
        EXPECT_EQ (std::vector<float> (x, x + 5), before);
    }

    TEST (Biquad, BlockSplitAndSampleLoopGiveTheSameOutput)
    {
        // Covers the unrolled part and every remainder length.
        for (int n = 0; n <= 13; ++n)
        {
            // Three filters, because each carries its own history; sharing one would let the first
            // run leak into the next.
            Biquad whole, bySample, split;

            for (auto* f : { &whole, &bySample, &split })
                f->setLowOrHighPass (true, 150.0f, 44100.0, 0.5411961);

            // The whole signal is 20 to 33 samples long and the first piece of the split 0 to 13,
            // so an empty first piece is covered too.
            std::vector<float> a ((size_t) n + 20), b, c;

            for (size_t i = 0; i < a.size(); ++i)
                a[i] = std::sin ((float) i * 0.37f) + (i == 0 ? 1.0f : 0.0f);

            b = c = a;
            whole.process (a.data(), (int) a.size());

            for (auto& v : b)
                v = bySample.processSample (v);

            split.process (c.data(), n);
            // This call goes on from the state that the first piece left; if that were lost, the
            // output would differ from sample n on.
            split.process (c.data() + n, (int) c.size() - n);

            for (size_t i = 0; i < a.size(); ++i)
            {
                ASSERT_FLOAT_EQ (a[i], b[i]) << n << " " << i;
                ASSERT_FLOAT_EQ (a[i], c[i]) << n << " " << i;
            }
        }
    }

    TEST (Biquad, ProcessIgnoresEmptyBlocksAndDoesNotAllocate)
    {
        Biquad f;
        f.setLowOrHighPass (false, 500.0f, 48000.0, 0.7071);
        // A null pointer must be ignored even when the length says 16.
        f.process (nullptr, 16);
        f.process (nullptr, 0);

        std::vector<float> block (512, 0.5f);
        test::AllocationCounter::ScopedArm arm;
        // 800 differs from the 500 set above, so the coefficients really are computed inside the
        // counted part.
        f.setLowOrHighPass (false, 800.0f, 48000.0, 0.7071);
        f.process (block.data(), (int) block.size());
        EXPECT_EQ (arm.allocations(), 0u);
    }

    //==============================================================================
    // Known coefficients (b0, b1, b2, a1, a2), worked out separately in double precision.
    struct KnownRow
    {
        const char* what;
        double b0, b1, b2, a1, a2;
    };

    void expectCoefficients (const KnownRow& row, double b0, double b1, double b2, double a1, double a2, double tolerance)
    {
        EXPECT_NEAR (b0, row.b0, tolerance) << row.what;
        EXPECT_NEAR (b1, row.b1, tolerance) << row.what;
        EXPECT_NEAR (b2, row.b2, tolerance) << row.what;
        EXPECT_NEAR (a1, row.a1, tolerance) << row.what;
        EXPECT_NEAR (a2, row.a2, tolerance) << row.what;
    }

    TEST (Biquad, KnownLowAndHighPassCoefficients)
    {
        Biquad low;
        low.setLowOrHighPass (false, 1000.0f, 48000.0, 0.70710678);
        // A check by hand: the b values sum to 0.0156645, and so does 1 + a1 + a2, which makes the
        // gain 1 at 0 Hz.
        expectCoefficients ({ "low-pass 1 kHz at 48 kHz", 0.00391612666, 0.00783225332, 0.00391612666, -1.81534108, 0.831005589 },
                            low.b0, low.b1, low.b2, low.a1, low.a2, 1.0e-6);

        Biquad high;
        high.setLowOrHighPass (true, 100.0f, 44100.0, 0.5411961);
        expectCoefficients ({ "high-pass 100 Hz at 44.1 kHz", 0.986958308, -1.97391662, 0.986958308, -1.97381644, 0.974016792 },
                            high.b0, high.b1, high.b2, high.a1, high.a2, 1.0e-6);
    }

    TEST (BiquadDesigners, KnownCoefficients)
    {
        const auto peak = designPeakingBiquad (1000.0, 6.0, 0.7071, 48000.0);
        expectCoefficients ({ "peak +6 dB 1 kHz", 1.06104297476, -1.86127204921, 0.816289917589, -1.86127204921, 0.877332892353 },
                            peak.b0, peak.b1, peak.b2, peak.a1, peak.a2, 1.0e-10);

        const auto low = designShelfBiquad (false, 200.0, -4.0, 0.7071, 48000.0);
        // The sums of both sides give the gain at 0 Hz: 0.00053329 / 0.00084521 = 0.63096, which
        // is -4 dB.
        expectCoefficients ({ "low shelf -4 dB 200 Hz", 0.995737586654, -1.95862034455, 0.963416051354, -1.9584643847, 0.959309597863 },
                            low.b0, low.b1, low.b2, low.a1, low.a2, 1.0e-10);

        const auto high = designShelfBiquad (true, 5000.0, 3.0, 1.0, 44100.0);
        expectCoefficients ({ "high shelf +3 dB 5 kHz", 1.31143602609, -1.58969282829, 0.697384554763, -1.06421232274, 0.483340075307 },
                            high.b0, high.b1, high.b2, high.a1, high.a2, 1.0e-10);
    }

    //==============================================================================
    TEST (BiquadDesigners, ZeroDecibelPeakIsTheIdentity)
    {
        for (double freq : { 50.0, 1000.0, 12000.0 })
            for (double q : { 0.3, 0.7071, 5.0 })
            {
                const auto c = designPeakingBiquad (freq, 0.0, q, 48000.0);
                // Without gain the numerator and the denominator are the same polynomial and
                // cancel at any frequency; 3000 Hz below is one sample of that.
                EXPECT_DOUBLE_EQ (c.b0, 1.0);
                EXPECT_DOUBLE_EQ (c.b1, c.a1);
                EXPECT_DOUBLE_EQ (c.b2, c.a2);
                EXPECT_NEAR (magnitudeAt (c, 3000.0, 48000.0), 1.0, 1.0e-12);
            }
    }

    struct DesignRow
    {
        double freq;
        double gainDb;
        double q;
        double rate;
    };

    std::ostream& operator<< (std::ostream& os, const DesignRow& r)
    {
        return os << r.freq << " Hz " << r.gainDb << " dB q " << r.q << " at " << r.rate;
    }

    class Designers : public ::testing::TestWithParam<DesignRow> {};

    TEST_P (Designers, PeakHasItsGainAtTheCentre)
    {
        const auto r = GetParam();
        const auto c = designPeakingBiquad (r.freq, r.gainDb, r.q, r.rate);
        EXPECT_NEAR (magnitudeAt (c, r.freq, r.rate), dbToGain (r.gainDb), 1.0e-9);
        EXPECT_NEAR (magnitudeAt (c, 0.0, r.rate), 1.0, 1.0e-3);
    }

    TEST_P (Designers, ShelvesHaveTheirGainAtTheEnds)
    {
        const auto r = GetParam();
        const auto low = designShelfBiquad (false, r.freq, r.gainDb, r.q, r.rate);
        // With +6 dB the low shelf has a gain of 1.995 at 0 Hz, 1 at half the rate and 1.413 (3
        // dB) at the corner. The rows take q from 0.5 to 2, and none of these three values may
        // depend on it.
        EXPECT_NEAR (magnitudeAt (low, 0.0, r.rate), dbToGain (r.gainDb), 1.0e-9);
        EXPECT_NEAR (magnitudeAt (low, r.rate / 2.0, r.rate), 1.0, 1.0e-9);
        // Half the gain (in dB) at the corner.
        EXPECT_NEAR (magnitudeAt (low, r.freq, r.rate), dbToGain (r.gainDb / 2.0), 1.0e-9);

        const auto high = designShelfBiquad (true, r.freq, r.gainDb, r.q, r.rate);
        EXPECT_NEAR (magnitudeAt (high, 0.0, r.rate), 1.0, 1.0e-9);
        EXPECT_NEAR (magnitudeAt (high, r.rate / 2.0, r.rate), dbToGain (r.gainDb), 1.0e-9);
        EXPECT_NEAR (magnitudeAt (high, r.freq, r.rate), dbToGain (r.gainDb / 2.0), 1.0e-9);
    }

    INSTANTIATE_TEST_SUITE_P (Table, Designers, ::testing::Values (
        DesignRow { 1000.0, 6.0, 0.7071, 48000.0 },
        DesignRow { 100.0, -12.0, 1.0, 44100.0 },
        DesignRow { 8000.0, 3.5, 2.0, 96000.0 },
        DesignRow { 60.0, 18.0, 0.5, 48000.0 }));
}
