/*
 * Wraps an ExpanderCore as an insert effect. On each block the current parameter values become an
 * ExpanderSettings record, the core processes the audio in place, and the smallest gain it returns
 * goes to the reduction meter in dB. The core owns the rings, detectors and gains, so prepare has
 * to run before process changes anything. The reported latency comes from the same settings record
 * and the same core method that sets the delay in the audio path.
 */
#include "effects/dynamics/Expander.h"

#include "effects/dynamics/DynamicsMath.h"

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef expanderParams[] = {
        { "Threshold",  -80.0f,     0.0f,   -45.0f, "dB",  -40.0f, 1, "EXPANDER",   0.0f },
        { "Ratio",        1.0f,    20.0f,     3.0f, ":1",    4.0f, 1, "EXPANDER",   0.0f },
        { "Range",        0.0f,    80.0f,    40.0f, "dB",   30.0f, 0, "EXPANDER",   0.0f },
        { "Knee",         0.0f,    24.0f,     6.0f, "dB",    0.0f, 1, "EXPANDER",   0.0f },
        { "Attack",       0.1f,   100.0f,     1.0f, "ms",    5.0f, 1, "TIMING",     0.1f },
        { "Hold",         0.0f,   500.0f,    30.0f, "ms",   80.0f, 1, "TIMING",     0.1f },
        { "Release",      5.0f,  2000.0f,   150.0f, "ms",  200.0f, 1, "TIMING",     0.1f },
        { "Lookahead",    0.0f,    10.0f,     1.0f, "ms",    0.0f, 1, "TIMING",     0.1f },
        { "Detector",     0.0f,     1.0f,     1.0f, "",      0.0f, 0, "DETECT",     1.0f, "Peak|RMS" },
        { "Link",         0.0f,   100.0f,   100.0f, "%",     0.0f, 0, "DETECT",     0.0f },
        { "Mix",          0.0f,   100.0f,   100.0f, "%",     0.0f, 0, "DETECT",     0.0f },
        { "Key HP",      20.0f,  2000.0f,    20.0f, "Hz",  200.0f, 0, "KEY",        0.0f },
        { "Key LP",    1000.0f, 20000.0f, 20000.0f, "Hz", 8000.0f, 0, "KEY",        0.0f },
        { "Key Listen",   0.0f,     1.0f,     0.0f, "",      0.0f, 0, "KEY",        1.0f, "Off|On" },
        { "Key Source",   0.0f,  6000.0f,     0.0f, "",      0.0f, 0, "KEY",        1.0f, "@key" },
        { "Live Mode",    0.0f,     1.0f,     0.0f, "",      0.0f, 0, "LOOK-AHEAD", 1.0f, "Follow Setup|Keep look-ahead" },
    };

    // Param indexes this table, so a new row needs its enumerator at the same position; the
    // assertion catches a difference in length, not in order.
    static_assert (std::size (expanderParams) == Expander::numParameters);
}

Expander::Expander() noexcept
    : BuiltInInsertEffect (expanderParams)
{
    initParamValues();
}

Expander::~Expander() = default;

// Reads each value at first + its Param index, so with first = 20 the ratio comes from parameter
// 21. A host's copy of the table must therefore keep this order without gaps. Key Source is not
// copied, since the key reaches the core as buffers through processWithKey.
ExpanderSettings Expander::settingsFrom (const InsertEffect& fx, int first) noexcept
{
    auto p = [&fx, first] (int i) { return fx.param (first + i); };

    ExpanderSettings s;
    s.thresholdDb = p (threshold);
    s.ratio = p (ratio);
    s.rangeDb = p (range);
    s.kneeDb = p (knee);
    s.attackMs = p (attack);
    s.holdMs = p (hold);
    s.releaseMs = p (release);
    s.lookaheadMs = p (lookahead);
    s.rms = p (detector) > 0.5f;
    s.linkPercent = p (link);
    s.mixPercent = p (mix);
    s.keyHighPassHz = p (keyHp);
    s.keyLowPassHz = p (keyLp);
    s.keyListen = p (keyListen) > 0.5f;
    s.keepLookahead = p (liveModeChoice) >= 0.5f;
    return s;
}

void Expander::prepare (double newRate, int)
{
    sampleRate = newRate;
    expander.prepare (newRate);
}

void Expander::reset() noexcept
{
    expander.reset();
}

int Expander::latencySamples() const
{
    return expander.lookaheadSamples (settingsFrom (*this));
}

void Expander::process (float* left, float* right, int numSamples) noexcept
{
    // Null key channels make the core detect from the input itself.
    processWithKey (left, right, nullptr, nullptr, numSamples);
}

void Expander::processWithKey (float* left, float* right, const float* keyLeft, const float* keyRight,
                               int numSamples) noexcept
{
    // Returning here leaves both the audio and the last published meter value as they were.
    if (expander.ringLength() == 0 || left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const float smallest = expander.process (settingsFrom (*this), left, right, keyLeft, keyRight, numSamples);
    dynamics::publishReductionDb (*this, dynamics::gainToMeterDb (smallest));
}

//==============================================================================
std::unique_ptr<InsertEffect> makeExpander()
{
    return std::make_unique<Expander>();
}

} // namespace ondrel
