/*
 * Shapes each channel with a tanh curve, then passes it through a DC blocker and a low-pass before
 * the gain and the dry/wet mix. process converts the parameters once into a Block that both
 * channels share, and runChannel applies it sample by sample, with shape choosing the path for the
 * mode. Filter and curve history stays in each Channel, so it carries over from block to block
 * until reset clears it.
 */
#include "effects/space/Saturator.h"

#include "effects/space/ModulationLfo.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef saturatorParams[] = {
        { "Mode",       0.0f,   2.0f,   0.0f, "",   0.0f, 0, "SATURATION", 1.0f, "Tape|Tube|Transformer" },
        { "Drive",      0.0f,  24.0f,   8.0f, "dB", 0.0f, 1, "SATURATION", 0.0f },
        { "Soften",     0.0f, 100.0f,  35.0f, "%",  0.0f, 0, "SATURATION", 0.0f },
        { "Auto Gain",  0.0f,   1.0f,   1.0f, "",   0.0f, 0, "OUTPUT",     1.0f, "Off|On" },
        { "Output",   -12.0f,  12.0f,   0.0f, "dB", 0.0f, 1, "OUTPUT",     0.0f },
        { "Mix",        0.0f, 100.0f, 100.0f, "%",  0.0f, 0, "OUTPUT",     0.0f },
    };
    static_assert (std::size (saturatorParams) == Saturator::numParameters);

    constexpr double tapeBias = 0.04;
    constexpr double tubeBias = 0.18;
    constexpr double transformerSplitHz = 160.0;

    double biasOf (int mode) noexcept
    {
        return mode == Saturator::tape ? tapeBias : (mode == Saturator::tube ? tubeBias : 0.0);
    }

    // Rounds to the nearest choice and clamps, so the result is always one of the three modes.
    int modeOf (float value) noexcept
    {
        return std::clamp ((int) std::lround (value), 0, 2);
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct Saturator::Block
{
    int mode;
    double drive, bias, offset, gain, mix, softenCoefficient, splitCoefficient;
};

Saturator::Saturator()
    : BuiltInInsertEffect (saturatorParams)
{
    initParamValues();
}

void Saturator::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

double Saturator::autoGainAt (float driveDb) noexcept
{
    // Makes an unbiased tanh return a level of 0.3 unchanged. At 8 dB the drive is 2.512,
    // tanh(0.754) is 0.637, and the gain is 0.3 / 0.637, or about 0.47.
    return 0.3 / std::tanh (0.3 * std::pow (10.0, (double) driveDb * 0.05));
}

void Saturator::reset() noexcept
{
    // Tape and tube bias the curve: its history starts at the bias, where silence puts it,
    // and the DC blocker at the value it then gives, so a reset never clicks.
    const int m = modeOf (param (mode));
    const double b = biasOf (m);
    // The value shape gives for silence: about 0.04 for tape, whose offset is left to the DC
    // blocker, and 0 for tube, whose offset is subtracted.
    const double rest = m == transformer ? 0.0 : std::tanh (b) - (m == tube ? std::tanh (tubeBias) : 0.0);

    for (auto& ch : channels)
    {
        ch = Channel {};
        ch.curve.reset (b);
        ch.dc.reset (rest);
    }
}

double Saturator::shape (Channel& ch, const Block& b, double x) noexcept
{
    if (b.mode != transformer)
        return ch.curve.process (b.drive * x + b.bias) - b.offset;

    // Splits the input into a low band and the remainder. For small signals the lows gain 2.0 x
    // 0.5 = 1 times the drive and the highs 0.8 times, but the lows reach the bend of their curve
    // much sooner.
    ch.low += (x - ch.low) * b.splitCoefficient;
    return ch.curve.process ((x - ch.low) * b.drive * 0.8) + 0.5 * ch.lowCurve.process (ch.low * b.drive * 2.0);
}

void Saturator::runChannel (Channel& ch, const Block& b, float* x, int n) noexcept
{
    const double wet = b.gain * b.mix;
    const double dry = 1.0 - b.mix;

    for (int i = 0; i < n; ++i)
    {
        const double in = x[i];
        // Only the wet path is filtered; at a mix of 0 the input comes through as it was while the
        // states keep running.
        const double d = ch.dc.process (shape (ch, b, in));
        x[i] = (float) (ch.softenLowPass.process (d, b.softenCoefficient) * wet + dry * in);
    }
}

void Saturator::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    Block b;
    b.mode = modeOf (param (mode));
    b.drive = std::pow (10.0, (double) param (drive) * 0.05);
    b.bias = biasOf (b.mode);
    b.offset = b.mode == tube ? std::tanh (tubeBias) : 0.0;
    const double automatic = param (autoGain) > 0.5f ? autoGainAt (param (drive)) : 1.0;
    b.gain = std::pow (10.0, (double) param (output) * 0.05) * automatic;
    b.mix = (double) param (mix) * 0.01;
    // An exponential sweep: 0 % gives 20000 Hz, 35 % about 9520 Hz and 100 % 2400 Hz.
    const double softenHz = 20000.0 * std::pow (0.12, (double) param (soften) * 0.01);
    b.softenCoefficient = onePoleCoefficient ((float) softenHz, sampleRate);
    b.splitCoefficient = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi
                                         * std::min (0.45 * sampleRate, transformerSplitHz) / sampleRate);

    runChannel (channels[0], b, left, numSamples);
    runChannel (channels[1], b, right, numSamples);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeSaturator()
{
    return std::make_unique<Saturator>();
}

} // namespace ondrel
