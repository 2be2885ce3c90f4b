/*
 * Distorts each channel in place with one of five curves. process turns the parameters into a
 * Block once per call, then runChannel takes every sample through shape, the DC blocker and the
 * tone low-pass before the output gain and mix. Some curves depend on the previous input as well
 * as the current one, so each channel owns its history. reset has to start that history, and the
 * DC blocker, at the values silence would give for the current mode and bias.
 */
#include "effects/space/Distortion.h"

#include "effects/space/ModulationLfo.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef distortionParams[] = {
        { "Mode",     0.0f,   4.0f,   0.0f, "",   0.0f, 0, "DIST",   1.0f, "Tube|Hard|Fuzz|Fold|Crush" },
        { "Drive",    0.0f,  48.0f,  14.0f, "dB", 0.0f, 1, "DIST",   0.0f },
        { "Bias",   -50.0f,  50.0f,   0.0f, "%",  0.0f, 0, "DIST",   0.0f },
        { "Tone",     0.0f, 100.0f,  65.0f, "%",  0.0f, 0, "DIST",   0.0f },
        { "Bits",     2.0f,  16.0f,   8.0f, "",   0.0f, 0, "CRUSH",  1.0f, nullptr, Distortion::mode, Distortion::crush },
        { "Down",     1.0f,  32.0f,   4.0f, "x",  0.0f, 0, "CRUSH",  1.0f, nullptr, Distortion::mode, Distortion::crush },
        { "Output", -24.0f,  12.0f,  -6.0f, "dB", 0.0f, 1, "OUTPUT", 0.0f },
        { "Mix",      0.0f, 100.0f, 100.0f, "%",  0.0f, 0, "OUTPUT", 0.0f },
    };
    static_assert (std::size (distortionParams) == Distortion::numParameters);

    constexpr double closeInputs = 1.0e-6;
    constexpr double fuzzNegativeGain = 0.55;

    /** The hard clipper's antiderivative: u^2 / 2 inside -1..1, |u| - 1/2 outside. */
    double hardClipAntiderivative (double u) noexcept
    {
        // Both branches give 0.5 at |u| = 1, so the function has no jump there.
        const double a = std::abs (u);
        return a <= 1.0 ? 0.5 * u * u : a - 0.5;
    }
}

//==============================================================================
/** The values read once at the start of a block. */
struct Distortion::Block
{
    // bias spans -0.25..0.25. down must be at least 1, as it is used as a divisor, and so must
    // steps.
    int mode;
    double drive, bias, outputGain, mix, crushGain, steps;
    std::int32_t down;
};

void Distortion::HardClip::reset (double restInput) noexcept
{
    // The two values belong together: lastH must be the antiderivative at lastInput, or the next
    // difference quotient is wrong.
    lastInput = restInput;
    lastH = hardClipAntiderivative (restInput);
}

// Returns the average of the clip curve between the last input and this one, which lessens
// aliasing compared with clipping each sample by itself. Going from 0 to 3 gives (2.5 - 0) / 3 =
// 0.83, where a plain clip would give 1.
double Distortion::HardClip::process (double u) noexcept
{
    const double h = hardClipAntiderivative (u);
    const double step = u - lastInput;
    // For nearly equal inputs the quotient would divide by almost nothing, so the curve is taken
    // at their midpoint instead.
    const double y = std::abs (step) < closeInputs ? std::clamp (0.5 * (u + lastInput), -1.0, 1.0)
                                                   : (h - lastH) / step;
    lastInput = u;
    lastH = h;
    return y;
}

//==============================================================================
Distortion::Distortion()
    : BuiltInInsertEffect (distortionParams)
{
    initParamValues();
}

void Distortion::prepare (double newRate, int)
{
    sampleRate = newRate;
    reset();
}

double Distortion::toneCutoffHz (float tonePercent) noexcept
{
    // An exponential sweep: 0 % gives 800 Hz, 50 % gives 4000 Hz and 100 % gives 20 kHz.
    return 800.0 * std::pow (25.0, (double) tonePercent * 0.01);
}

void Distortion::reset() noexcept
{
    // A curve with a bias does not rest at 0: starting its history at 0 would turn the
    // first silent block after a reset into a click. Each curve starts where silence
    // puts it, and the DC blocker at the value it then gives.
    const int m = std::clamp ((int) std::lround (param (mode)), 0, 4);
    // Must use the same scaling as process, or the rest point will not match the curve that runs.
    const double b = (double) param (bias) * 0.01 * 0.5;

    for (auto& ch : channels)
    {
        ch = Channel {};
        // These are the arguments shape passes to each curve when x is 0; fuzz doubles the bias.
        ch.smooth.reset (m == fuzz ? 2.0 * b : (m == tube ? b : 0.0));
        ch.hardClip.reset (m == hard ? b : 0.0);

        Block rest {};
        rest.mode = m;
        // Any drive would do, since it multiplies an input of 0.
        rest.drive = 1.0;
        rest.bias = b;
        rest.down = 1;
        rest.steps = 1.0;

        // Crush ignores the bias and turns silence into 0, so it needs no offset here.
        if (m != crush)
        {
            // shape advances the history it is given, so it runs on a copy and leaves the channel
            // at its rest point.
            auto probe = ch;
            ch.dc.reset (shape (probe, rest, 0.0));
        }
    }
}

// Call it exactly once per sample and channel: most modes update their history on each call.
double Distortion::shape (Channel& ch, const Block& b, double x) noexcept
{
    switch (b.mode)
    {
        case tube:
            return ch.smooth.process (b.drive * x + b.bias);

        case hard:
            return ch.hardClip.process (b.drive * x + b.bias);

        case fuzz:
        {
            // The doubled bias and the weaker negative half make the two halves unequal.
            const double y = ch.smooth.process (2.0 * b.bias + 1.5 * b.drive * x);
            return y <= 0.0 ? y * fuzzNegativeGain : y;
        }

        case fold:
            // The output peaks where drive * x + bias reaches 1 / 0.6 = 1.67 and then turns back,
            // crossing 0 again at 3.33.
            return std::sin ((b.drive * x + b.bias) * 0.6 * juce::MathConstants<double>::halfPi);

        // Crush: takes a new value every "Down" samples and repeats it in between. At 8 bits there
        // are 128 steps per polarity, so 0.3 after the gain becomes 38 / 128 = 0.297.
        default:
            // The counter runs modulo "Down", so it never overflows however long it runs.
            if (ch.counter % b.down == 0)
                ch.held = std::round (std::clamp (b.crushGain * x, -1.0, 1.0) * b.steps) / b.steps;

            // The modulo also brings the counter back into range when "Down" has been lowered
            // between blocks.
            ch.counter = (ch.counter + 1) % b.down;
            return ch.held;
    }
}

void Distortion::runChannel (Channel& ch, const Block& b, float* x, int n) noexcept
{
    const double c = ch.toneCoefficient;
    // The output gain applies to the wet part only; the dry level depends on the mix alone.
    const double wet = b.outputGain * b.mix;
    const double dry = 1.0 - b.mix;

    for (int i = 0; i < n; ++i)
    {
        const double in = x[i];
        // The blocker follows the curve because bias and uneven halves add a constant offset.
        const double d = ch.dc.process (shape (ch, b, in));
        x[i] = (float) (ch.toneLowPass.process (d, c) * wet + dry * in);
    }
}

void Distortion::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    Block b;
    b.mode = std::clamp ((int) std::lround (param (mode)), 0, 4);
    b.drive = std::pow (10.0, (double) param (drive) * 0.05);
    b.bias = (double) param (bias) * 0.01 * 0.5;
    b.outputGain = std::pow (10.0, (double) param (output) * 0.05);
    b.mix = (double) param (mix) * 0.01;
    // Crush takes only a fraction of the drive: 48 dB is a factor of about 251, which gives a gain
    // of about 13.6 here.
    b.crushGain = 1.0 + 0.05 * b.drive;
    b.steps = std::exp2 ((double) (std::clamp ((int) std::lround (param (bits)), 2, 16) - 1));
    b.down = std::clamp ((std::int32_t) std::lround (param (down)), 1, 32);

    const double toneCoefficient = onePoleCoefficient ((float) toneCutoffHz (param (tone)), sampleRate);

    for (auto& ch : channels)
        ch.toneCoefficient = toneCoefficient;

    // The channels share the Block but not their state, so the order of these two calls does not
    // matter.
    runChannel (channels[0], b, left, numSamples);
    runChannel (channels[1], b, right, numSamples);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeDistortion()
{
    return std::make_unique<Distortion>();
}

} // namespace ondrel
