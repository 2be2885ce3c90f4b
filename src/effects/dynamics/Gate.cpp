/*
 * A noise gate that follows the key's peak level, decides open or closed with hysteresis and hold,
 * and applies a smoothed gain to a delayed copy of the input. Each block, processWithKey turns the
 * parameters into linear thresholds and per-sample coefficients, then picks one of four versions
 * of run for the sample loop. The ring, envelope, gain, hold counter and open flag carry over
 * between blocks, so the result does not depend on how the audio is split while parameters stay
 * put. Until prepare has allocated the ring, processing returns early.
 */
#include "effects/dynamics/Gate.h"
#include "effects/dynamics/LookaheadRing.h"

#include "effects/dynamics/DynamicsMath.h"
#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef gateParams[] = {
        { "Threshold",  -80.0f,     0.0f,   -40.0f, "dB", -40.0f, 1, "GATE",       0.0f },
        { "Range",      -80.0f,     0.0f,   -80.0f, "dB", -30.0f, 1, "GATE",       0.0f },
        { "Hyst",         0.0f,    12.0f,     4.0f, "dB",   0.0f, 1, "GATE",       0.0f },
        { "Attack",       0.1f,    50.0f,     0.5f, "ms",   2.0f, 1, "TIMING",     0.1f },
        { "Hold",         0.0f,   500.0f,    50.0f, "ms",  80.0f, 1, "TIMING",     0.1f },
        { "Release",      5.0f,  2000.0f,   150.0f, "ms", 200.0f, 1, "TIMING",     0.1f },
        { "Lookahead",    0.0f,    10.0f,     1.0f, "ms",   0.0f, 1, "TIMING",     0.1f },
        { "Key HP",      20.0f,  2000.0f,    20.0f, "Hz", 200.0f, 0, "KEY",        0.0f },
        { "Key LP",    1000.0f, 20000.0f, 20000.0f, "Hz", 8000.0f, 0, "KEY",       0.0f },
        { "Key Listen",   0.0f,     1.0f,     0.0f, "",     0.0f, 0, "KEY",        1.0f, "Off|On" },
        { "Key Source",   0.0f,  6000.0f,     0.0f, "",     0.0f, 0, "KEY",        1.0f, "@key" },
        { "Live Mode",    0.0f,     1.0f,     0.0f, "",     0.0f, 0, "LOOK-AHEAD", 1.0f, "Follow Setup|Keep look-ahead" },
    };

    // Parameters are read by enum value, so the table and the enum must grow together and in the
    // same order.
    static_assert (std::size (gateParams) == Gate::numParameters);

    // At the bottom of "Range" the closed gate is fully silent: -80 dB gives a floor of 0 instead
    // of 0.0001.
    constexpr float rangeSilentAtOrBelowDb = -79.9f;
}

//==============================================================================
/** The values read once at the start of a block. */
struct Gate::Block
{
    // Thresholds and floor are linear gains, so the sample loop needs no logarithm.
    float openThreshold, closeThreshold, floorGain, attackCoeff, releaseCoeff, decayCoeff;
    int holdSamples, lookahead;
};

Gate::Gate() noexcept
    : BuiltInInsertEffect (gateParams)
{
    initParamValues();
}

Gate::~Gate() = default;

void Gate::prepare (double newRate, int)
{
    sampleRate = newRate;

    // Allocation comes before the reset, which clears the ring.
    ring.allocate (newRate);
    reset();
}

void Gate::reset() noexcept
{
    ring.clear();
    keyFilters.reset();
    writeCount = 0;
    // The gain starts at 0, so even an open gate fades in at the attack rate.
    envelope = gain = 0.0f;
    holdCounter = 0;
    open = false;
}

int Gate::lookaheadSamples() const noexcept
{
    return dynamics::lookaheadSamples (param (lookahead), sampleRate, ring.mask, param (liveModeChoice) >= 0.5f);
}

int Gate::latencySamples() const
{
    // Processing delays by this same value, which keeps the reported latency and the actual delay
    // in step.
    return lookaheadSamples();
}

void Gate::process (float* left, float* right, int numSamples) noexcept
{
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Gate::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                           int numSamples) noexcept
{
    if (! ring.isReady())
        return;

    // A null channel or negative length becomes an empty block: no sample is touched, but the
    // meter is still published.
    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    const float thresholdDb = param (threshold);
    const float rangeDb = param (range);

    Block b;
    b.openThreshold = std::pow (10.0f, thresholdDb / 20.0f);
    // With the default -40 dB threshold and 4 dB of hysteresis, the gate opens above 0.01 and
    // closes below about 0.0063 (-44 dB).
    b.closeThreshold = std::pow (10.0f, (thresholdDb - param (hysteresis)) / 20.0f);
    b.floorGain = rangeDb <= rangeSilentAtOrBelowDb ? 0.0f : std::pow (10.0f, rangeDb / 20.0f);
    b.attackCoeff = dynamics::timeCoefficient (param (attack), sampleRate);
    b.releaseCoeff = dynamics::timeCoefficient (param (release), sampleRate);
    b.decayCoeff = std::exp (-1.0f / (float) (sampleRate * 0.005));
    // 50 ms at 48 kHz is 2400 samples.
    b.holdSamples = (int) ((double) param (hold) * sampleRate * 0.001);
    b.lookahead = lookaheadSamples();

    keyFilters.update (param (keyHp), param (keyLp), sampleRate);
    const bool listening = param (keyListen) > 0.5f;

    const float* kl = KeyFilters::channelOrOwn (keyLeft, left);
    const float* kr = KeyFilters::channelOrOwn (keyRight, right);

    runKeyedLoop (keyFilters.anyOn(), listening, [&] (auto filtered, auto listen) noexcept
    {
        run<decltype (filtered)::value, decltype (listen)::value> (b, left, right, kl, kr, numSamples);
    });
}

template <bool filtered, bool listening>
void Gate::run (const Block& b, float* left, float* right, const float* keyLeft, const float* keyRight,
                int numSamples) noexcept
{
    float* rl = ring.left.data();
    float* rr = ring.right.data();
    const auto mask = (std::uint64_t) ring.mask;
    float env = envelope, g = gain, smallest = 1.0f;
    bool isOpen = open;
    int holdLeft = holdCounter;
    auto count = writeCount;

    for (int i = 0; i < numSamples; ++i)
    {
        // The key is read before the same sample of the input is overwritten.
        float dL = keyLeft[i];
        float dR = keyRight[i];
        rl[count & mask] = left[i];
        rr[count & mask] = right[i];

        if constexpr (filtered)
        {
            dL = keyFilters.filter (0, dL);
            dR = keyFilters.filter (1, dR);
        }

        // Rises at once to the louder channel and decays over 5 ms, which bridges the zero
        // crossings of a wave. One envelope drives both channels, so the stereo image stays put.
        env = std::max (b.decayCoeff * env, std::max (std::abs (dL), std::abs (dR)));

        float target;

        if (env > b.openThreshold)
        {
            isOpen = true;
            holdLeft = b.holdSamples;
            target = 1.0f;
        }
        else if (env < b.closeThreshold)
        {
            // Hold runs down only below the close threshold: a count of N keeps N samples open and
            // the next one closes. With no hold the first sample closes.
            if (holdLeft > 0)
                --holdLeft;
            else
                isOpen = false;

            target = isOpen ? 1.0f : b.floorGain;
        }
        else if (isOpen)
        {
            // Between the thresholds an open gate stays open and its hold is refilled.
            holdLeft = b.holdSamples;
            target = 1.0f;
        }
        else
        {
            // The same level leaves a closed gate closed; only the open threshold can open it.
            target = b.floorGain;
        }

        const float c = target > g ? b.attackCoeff : b.releaseCoeff;
        // c is the share of the old gain that is kept: with c = 0.9 and a target of 1, the gain
        // goes 0, 0.1, 0.19.
        g = (1.0f - c) * target + c * g;

        if constexpr (listening)
        {
            // The key is heard without gain or delay, while the ring, envelope and gain keep
            // running for the switch back.
            left[i] = dL;
            right[i] = dR;
        }
        else
        {
            // The unsigned subtraction may wrap, and the mask brings it back into the ring: count
            // 0 less 48 under a mask of 1023 reads slot 976, still zero after a reset. The input
            // was stored above, so a look-ahead of 0 reads the current sample.
            const auto read = (count - (std::uint64_t) b.lookahead) & mask;
            left[i] = g * rl[read];
            right[i] = rr[read] * g;
        }

        ++count;
        smallest = std::min (smallest, g);
    }

    envelope = env;
    gain = g;
    open = isOpen;
    holdCounter = holdLeft;
    writeCount = count;
    dynamics::publishReductionDb (*this, dynamics::gainToMeterDb (smallest));
}

//==============================================================================
std::unique_ptr<InsertEffect> makeGate()
{
    return std::make_unique<Gate>();
}

} // namespace ondrel
