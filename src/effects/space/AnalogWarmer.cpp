/*
 * Colours a stereo signal in place with shelving filters, a squared term, saturation, a softening
 * lowpass and a slow level drift. Each block reads the parameters once, redesigns the filters only
 * if one of their three controls changed, and then runs both channels with the same block values.
 * Filter and drift state lives per channel and carries over between blocks, so a reset must also
 * invalidate the cached controls to bring the filter design back.
 */
#include "effects/space/AnalogWarmer.h"

#include "effects/space/ModulationLfo.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef analogWarmerParams[] = {
        { "Warmth",      0.0f, 100.0f, 50.0f, "%",  0.0f, 0, "CHARACTER" },
        { "Saturation",  0.0f, 100.0f, 30.0f, "%",  0.0f, 0, "CHARACTER" },
        { "Tone",     -100.0f, 100.0f,  0.0f, "%",  0.0f, 0, "CHARACTER" },
        { "Soften",      0.0f, 100.0f, 20.0f, "%",  0.0f, 0, "CHARACTER" },
        { "Drift",       0.0f, 100.0f, 25.0f, "%",  0.0f, 0, "ANALOG" },
        { "Output",     -6.0f,   6.0f,  0.0f, "dB", 0.0f, 1, "OUTPUT" },
    };
    static_assert (std::size (analogWarmerParams) == AnalogWarmer::numParameters);

    constexpr double shelfQ = 0.70710678118654752;   // a cookbook shelf slope of 1
    constexpr double lowShelfHz = 120.0;
    constexpr double highShelfHz = 7000.0;
    constexpr double driftHz = 0.05;
    constexpr double driftPhaseWrap = 100.0;   // 2.71 x 100 is whole: both fractions survive the wrap
    constexpr double rightDriftStart = 0.37;
    constexpr double twoPi = 6.283185307179586;

    double fraction (double x) noexcept { return x - std::floor (x); }

    /** The level drift of a drift value (-1.5..1.5) at a "Drift" depth (0..1). */
    double driftGainOf (double driftValue, double depth) noexcept
    {
        // The factor 0.05 converts dB to gain. At full depth a drift value of 1.5 gives 0.15 dB, a
        // gain of about 1.017.
        return std::pow (10.0, depth * 0.15 * driftValue * 0.667 * 0.05);
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct AnalogWarmer::Block
{
    double warmth, saturation, drive, autoGain, outputGain, driftDepth, driftStep;
};

AnalogWarmer::AnalogWarmer()
    : BuiltInInsertEffect (analogWarmerParams)
{
    initParamValues();
}

void AnalogWarmer::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

void AnalogWarmer::reset() noexcept
{
    for (auto& ch : channels)
        ch = Channel {};

    // This must follow the loop, which replaces the whole channel; the offset keeps the two sides
    // from drifting together.
    channels[1].driftPhase = rightDriftStart;
    // No control share can reach -999, so the next block is certain to run design and refill the
    // coefficients of the replaced channels.
    cachedWarmth = cachedTone = cachedSoften = -999.0;
}

void AnalogWarmer::design (double warmthShare, double toneShare, double softenShare) noexcept
{
    const auto low = designShelfBiquad (false, std::min (0.45 * sampleRate, lowShelfHz), warmthShare * 5.0, shelfQ, sampleRate);
    const auto high = designShelfBiquad (true, std::min (0.45 * sampleRate, highShelfHz), toneShare * 4.0, shelfQ, sampleRate);
    // Soften lowers the cutoff geometrically from 20 kHz to 7 kHz; the default of 20 % gives about
    // 16.2 kHz.
    const double c = onePoleCoefficient ((float) (20000.0 * std::pow (0.35, softenShare)), sampleRate);

    for (auto& ch : channels)
    {
        ch.lowShelf.set (low);
        ch.highShelf.set (high);
        ch.softenCoefficient = c;
    }

    ++designs;
}

void AnalogWarmer::runChannel (Channel& ch, const Block& b, float* x, int n) noexcept
{
    const bool warms = b.warmth > 0.0;
    const bool saturates = b.saturation > 0.001;
    const double harmonics = 0.06 * b.warmth;
    const double c = ch.softenCoefficient;
    // The drift value is held between updates, but its depth may have changed with this block, so
    // the gain is worked out again.
    ch.driftGain = driftGainOf (ch.driftValue, b.driftDepth);

    for (int i = 0; i < n; ++i)
    {
        // Every 64 samples of running time, whatever the block sizes.
        if (ch.driftCountdown <= 0)
        {
            ch.driftPhase += driftInterval * b.driftStep;

            if (ch.driftPhase >= driftPhaseWrap)
                ch.driftPhase -= driftPhaseWrap;

            // The slow sine takes 20 s per cycle, and the half-strength one runs 2.71 times
            // faster, so the sum stays within -1.5..1.5.
            ch.driftValue = 0.5 * std::sin (twoPi * fraction (2.71 * ch.driftPhase)) + std::sin (twoPi * fraction (ch.driftPhase));
            ch.driftGain = driftGainOf (ch.driftValue, b.driftDepth);
            ch.driftCountdown = driftInterval;
        }

        --ch.driftCountdown;

        // The squared term added next lifts both half-waves: at full warmth 0.5 becomes 0.515 and
        // -0.5 becomes -0.485. That asymmetry adds even harmonics and an offset, ahead of the dc
        // stage.
        double y = ch.lowShelf.process ((double) x[i]);

        if (warms)
            y += harmonics * y * y;

        if (saturates)
            y = ch.saturator.process (y * b.drive) * b.autoGain;

        const double d = ch.dc.process (y);
        const double h = ch.highShelf.process (d);
        x[i] = (float) (ch.driftGain * ch.softenLowPass.process (h, c) * b.outputGain);
    }
}

void AnalogWarmer::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const double warmthShare = (double) param (warmth) * 0.01;
    const double toneShare = (double) param (tone) * 0.01;
    const double softenShare = (double) param (soften) * 0.01;

    if (warmthShare != cachedWarmth || toneShare != cachedTone || softenShare != cachedSoften)
    {
        cachedWarmth = warmthShare;
        cachedTone = toneShare;
        cachedSoften = softenShare;
        // This has to run before runChannel, which copies the soften coefficient when it starts.
        design (warmthShare, toneShare, softenShare);
    }

    Block b;
    b.warmth = warmthShare;
    b.saturation = (double) param (saturation) * 0.01;
    b.drive = 3.0 * b.saturation + 1.0;
    // This gain maps tanh(0.3 x drive) back to 0.3. Saturation at 30 % gives drive 1.9 and a gain
    // of about 0.582. The 0.001 threshold must match the one in runChannel, which skips the gain
    // along with the saturator.
    b.autoGain = b.saturation > 0.001 ? 0.3 / std::tanh (b.drive * 0.3) : 1.0;
    b.outputGain = std::pow (10.0, (double) param (output) * 0.05);
    b.driftDepth = (double) param (drift) * 0.01;
    b.driftStep = driftHz / sampleRate;

    runChannel (channels[0], b, left, numSamples);
    runChannel (channels[1], b, right, numSamples);
}

//==============================================================================
std::unique_ptr<AnalogWarmer> newAnalogWarmer()
{
    return std::make_unique<AnalogWarmer>();
}

std::unique_ptr<InsertEffect> makeAnalogWarmer()
{
    return newAnalogWarmer();
}

} // namespace ondrel
