/*
 * Turns a key signal into two smoothed gain changes in decibels and applies their sum to a delayed
 * copy of the input. A block enters through process or processWithKey, which reads the parameters
 * into a Block and picks one of the run variants; run then does the work sample by sample.
 * Detector levels, gain changes, filter states and the ring carry over from block to block, and
 * reset clears them together. prepare has to come first, because processWithKey returns at once
 * while the ring has no storage.
 */
#include "effects/dynamics/Compander.h"

#include "effects/dynamics/DynamicsMath.h"
#include "effects/dynamics/LookaheadRing.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef companderParams[] = {
        { "Exp Thr",      -80.0f,   -10.0f,   -55.0f, "dB",  -50.0f, 1, "EXPANDER",   0.0f },
        { "Exp Ratio",      1.0f,    10.0f,     2.5f, ":1",    3.0f, 1, "EXPANDER",   0.0f },
        { "Range",          0.0f,    60.0f,    24.0f, "dB",   24.0f, 1, "EXPANDER",   0.0f },
        { "Comp Thr",     -40.0f,     0.0f,   -12.0f, "dB",  -18.0f, 1, "COMPRESSOR", 0.0f },
        { "Comp Ratio",     1.0f,    10.0f,     1.0f, ":1",    3.0f, 1, "COMPRESSOR", 0.0f },
        { "Knee",           0.0f,    18.0f,     6.0f, "dB",    0.0f, 1, "COMPRESSOR", 0.0f },
        { "Attack",         0.1f,   100.0f,     5.0f, "ms",    8.0f, 1, "TIMING",     0.1f },
        { "Release",       10.0f,  2000.0f,   150.0f, "ms",  200.0f, 1, "TIMING",     0.1f },
        { "Exp Rel",       20.0f,  2000.0f,   300.0f, "ms",  300.0f, 1, "TIMING",     0.1f },
        { "Lookahead",      0.0f,    10.0f,     1.0f, "ms",    0.0f, 1, "TIMING",     0.1f },
        { "Makeup",       -12.0f,    24.0f,     0.0f, "dB",    0.0f, 1, "OUTPUT",     0.0f },
        { "Mix",            0.0f,   100.0f,   100.0f, "%",     0.0f, 0, "OUTPUT",     0.0f },
        { "Key HP",        20.0f,  2000.0f,    20.0f, "Hz",  200.0f, 0, "KEY",        0.0f },
        { "Key LP",      1000.0f, 20000.0f, 20000.0f, "Hz", 8000.0f, 0, "KEY",        0.0f },
        { "Key Listen",     0.0f,     1.0f,     0.0f, "",      0.0f, 0, "KEY",        1.0f, "Off|On" },
        { "Key Source",     0.0f,  6000.0f,     0.0f, "",      0.0f, 0, "KEY",        1.0f, "@key" },
        { "Live Mode",      0.0f,     1.0f,     0.0f, "",      0.0f, 0, "LOOK-AHEAD", 1.0f, "Follow Setup|Keep look-ahead" },
    };

    // Catches a row added without its enumerator, or the reverse. It compares counts only, so a
    // swapped order still compiles.
    static_assert (std::size (companderParams) == Compander::numParameters);

    /** The change (dB) of a soft-knee curve for a distance past the threshold: slope x
        distance above the knee, a quadratic inside it, 0 below; hard with no knee. */
    inline float kneeCurve (float distance, float slope, float kneeDb) noexcept
    {
        const float half = kneeDb * 0.5f;

        if (distance >= half || (kneeDb <= 0.0f && distance > 0.0f))
            return slope * distance;

        // Meets both neighbours without a step. With slope -1.5 and a 6 dB knee, distance 3 gives
        // -1.5 x 36 / 12 = -4.5, the same as slope x distance, and distance -3 gives 0.
        if (kneeDb > 0.0f && distance > -half)
            return slope * (distance + half) * (distance + half) / (2.0f * kneeDb);

        return 0.0f;
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct Compander::Block
{
    float expThresholdDb, expRatio, rangeDb, compThresholdDb, compRatio, kneeDb, makeupDb;
    // Each coefficient is the share of the old value kept per sample, so closer to 1 is slower.
    // wet runs from 0 to 1.
    float attackCoeff, releaseCoeff, expReleaseCoeff, peakDecay, msCoeff, wet;
    int lookahead;
};

Compander::Compander() noexcept
    : BuiltInInsertEffect (companderParams)
{
    initParamValues();
}

Compander::~Compander() = default;

// The block size is ignored: run works one sample at a time and needs no block-sized buffer.
void Compander::prepare (double newRate, int)
{
    sampleRate = newRate;
    ring.allocate (newRate);
    reset();
}

void Compander::reset() noexcept
{
    ring.clear();
    keyFilters.reset();
    writeCount = 0;
    peakEnvelope = meanSquare = compGainDb = expGainDb = 0.0f;
}

int Compander::latencySamples() const
{
    // Must stay the same expression as the block's lookahead in processWithKey, or the reported
    // latency would differ from the delay applied.
    return dynamics::lookaheadSamples (param (lookahead), sampleRate, ring.mask, param (liveModeChoice) >= 0.5f);
}

float Compander::expanderTargetDb (float peak, float thresholdDb, float ratio, float rangeDb, float kneeDb) noexcept
{
    // Decibels below the threshold, positive when the key is too quiet. The 1e-9 keeps silence
    // finite, at -180 dB.
    const float depth = thresholdDb - 20.0f * std::log10 (peak + 1e-9f);
    // With threshold -55, ratio 2.5 and knee 6, a peak of -60 dB is 5 dB deep and gets -1.5 x 5 =
    // -7.5 dB. A range of 24 stops the reduction from 16 dB of depth on.
    return std::max (kneeCurve (depth, -(ratio - 1.0f), kneeDb), -rangeDb);
}

float Compander::compressorGainDb (float ms, float thresholdDb, float ratio, float kneeDb) noexcept
{
    // The factor is 10, not 20, because the input is a squared level; 1e-18 is the square of the
    // expander's 1e-9, so both floors are -180 dB.
    const float overshoot = 10.0f * std::log10 (ms + 1e-18f) - thresholdDb;
    // At ratio 4 the slope is -0.75: 12 dB over, beyond the knee, gives -9 dB and leaves 3 dB
    // over.
    return kneeCurve (overshoot, 1.0f / ratio - 1.0f, kneeDb);
}

void Compander::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Compander::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                                int numSamples) noexcept
{
    if (! ring.isReady())
        return;

    // An empty run instead of a return: the loop touches no pointer, yet the state is kept and the
    // meters are published as 0.
    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    Block b;
    b.expThresholdDb = param (expThreshold);
    b.expRatio = param (expRatio);
    b.rangeDb = param (range);
    b.compThresholdDb = param (compThreshold);
    b.compRatio = param (compRatio);
    b.kneeDb = param (knee);
    b.makeupDb = param (makeup);
    b.attackCoeff = dynamics::timeCoefficient (param (attack), sampleRate);
    b.releaseCoeff = dynamics::timeCoefficient (param (release), sampleRate);
    b.expReleaseCoeff = dynamics::timeCoefficient (param (expRelease), sampleRate);
    // Time constants of 3 ms for the peak and 10 ms for the mean square, which is 144 and 480
    // samples at 48 kHz.
    b.peakDecay = std::exp (-1.0f / (float) (sampleRate * 0.003));
    b.msCoeff = std::exp (-1.0f / (float) (sampleRate * 0.01));
    b.wet = param (mix) * 0.01f;
    b.lookahead = dynamics::lookaheadSamples (param (lookahead), sampleRate, ring.mask,
                                              param (liveModeChoice) >= 0.5f);

    keyFilters.update (param (keyHp), param (keyLp), sampleRate);
    const bool listening = param (keyListen) > 0.5f;

    const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
    const float* kr = KeyFilters::channelOrOwn (keyRight, right);

    // Both switches hold for the whole block, so they become template arguments and the sample
    // loop doesn't test them.
    runKeyedLoop (keyFilters.anyOn(), listening, [&] (auto filtered, auto listen) noexcept
    {
        run<decltype (filtered)::value, decltype (listen)::value> (b, left, right, kl, kr, numSamples);
    });
}

template <bool filtered, bool listening>
void Compander::run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
                     int numSamples) noexcept
{
    float* rl = ring.left.data();
    float* rr = ring.right.data();
    const auto mask = (std::uint64_t) ring.mask;
    float peak = peakEnvelope, ms = meanSquare, compDb = compGainDb, expDb = expGainDb;
    // Starting from 0 keeps the readings at 0 or below.
    float smallestComp = 0.0f, smallestExp = 0.0f;
    auto count = writeCount;

    for (int i = 0; i < numSamples; ++i)
    {
        // The key is read before the same sample of the input is overwritten.
        float dL = keyLeft[i];
        float dR = keyRight[i];
        // Stored before the key filters run, so they shape only what the detectors hear, never the
        // delayed audio.
        rl[count & mask] = left[i];
        rr[count & mask] = right[i];

        if constexpr (filtered)
        {
            dL = keyFilters.filter (0, dL);
            dR = keyFilters.filter (1, dR);
        }

        // Rises at once and decays exponentially. Taking the louder channel gives both sides one
        // gain, which keeps the stereo balance.
        peak = std::max (b.peakDecay * peak, std::max (std::abs (dL), std::abs (dR)));
        // The mean over both channels, so a signal on one side alone reads 3 dB lower than the
        // same signal on both.
        ms = (1.0f - b.msCoeff) * 0.5f * (dL * dL + dR * dR) + b.msCoeff * ms;

        const float expTarget = expanderTargetDb (peak, b.expThresholdDb, b.expRatio, b.rangeDb, b.kneeDb);
        const float compTarget = compressorGainDb (ms, b.compThresholdDb, b.compRatio, b.kneeDb);

        // A falling gain closes the expander and uses "Exp Rel"; a rising one opens it and uses
        // "Attack". Going from -24 dB towards 0 is therefore an attack.
        const float ce = expDb > expTarget ? b.expReleaseCoeff : b.attackCoeff;
        expDb = (1.0f - ce) * expTarget + ce * expDb;

        // The reverse of the expander: here a falling gain is the attack.
        const float cc = compDb > compTarget ? b.attackCoeff : b.releaseCoeff;
        compDb = (1.0f - cc) * compTarget + cc * compDb;

        if constexpr (listening)
        {
            // Make-up and mix are skipped too, but the ring and both envelopes keep running, so
            // switching back continues from current state.
            left[i] = dL;
            right[i] = dR;
        }
        else
        {
            const float gain = std::exp ((expDb + compDb + b.makeupDb) * dynamics::dbToGainFactor);
            // The count is unsigned, so early reads wrap: at count 0 with a look-ahead of 48 and a
            // mask of 1023 the index is 976, still silent after reset. A look-ahead of 0 reads the
            // sample just written.
            const auto read = (count - (std::uint64_t) b.lookahead) & mask;
            const float xl = rl[read];
            const float xr = rr[read];
            // The dry part comes from the ring as well, so dry and wet stay aligned at any "Mix".
            left[i] = xl + (xl * gain - xl) * b.wet;
            right[i] = xr + (xr * gain - xr) * b.wet;
        }

        ++count;
        smallestComp = std::min (smallestComp, compDb);
        smallestExp = std::min (smallestExp, expDb);
    }

    peakEnvelope = peak;
    meanSquare = ms;
    compGainDb = compDb;
    expGainDb = expDb;
    writeCount = count;
    dynamics::publishReductionDb (*this, smallestComp);
    // A non-finite reading is shown as 0.
    meterValues[1].store (std::isfinite (smallestExp) ? smallestExp : 0.0f, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeCompander()
{
    return std::make_unique<Compander>();
}

} // namespace ondrel
