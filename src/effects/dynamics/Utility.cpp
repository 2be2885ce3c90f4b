/*
 * Applies basic channel operations to a stereo block in place. process reads the parameters once
 * into a Block, then picks one of four versions of run, so the DC filter and pan code cost nothing
 * when they are not needed. Gain, width and pan glide towards the block's targets and, like the DC
 * filter state, carry over from block to block. The switches take effect at once, at the start of
 * a block.
 */
#include "effects/dynamics/Utility.h"

#include "effects/dynamics/ToneParams.h"

#include <cmath>
#include <utility>

namespace ondrel
{

namespace
{
    constexpr const char* offOn = "Off|On";
    constexpr const char* polarity = "Normal|Inverted";

    // The index order is stored in projects and presets: append only.
    const ParamDef utilityParams[] = {
        { "Gain",       -24.0f,  24.0f,   0.0f, "dB", 0.0f, 1, "LEVEL",    0.0f },
        { "Pan",       -100.0f, 100.0f,   0.0f, "",   0.0f, 0, "LEVEL",    0.0f },
        { "Width",        0.0f, 200.0f, 100.0f, "%",  0.0f, 0, "STEREO",   0.0f },
        { "Phase L",      0.0f,   1.0f,   0.0f, "",   0.0f, 0, "PHASE",    1.0f, polarity },
        { "Phase R",      0.0f,   1.0f,   0.0f, "",   0.0f, 0, "PHASE",    1.0f, polarity },
        { "Swap L / R",   0.0f,   1.0f,   0.0f, "",   0.0f, 0, "CHANNELS", 1.0f, offOn },
        { "Mono",         0.0f,   1.0f,   0.0f, "",   0.0f, 0, "CHANNELS", 1.0f, offOn },
        { "Mute L",       0.0f,   1.0f,   0.0f, "",   0.0f, 0, "CHANNELS", 1.0f, offOn },
        { "Mute R",       0.0f,   1.0f,   0.0f, "",   0.0f, 0, "CHANNELS", 1.0f, offOn },
        { "DC Filter",    0.0f,   1.0f,   0.0f, "",   0.0f, 0, "CHANNELS", 1.0f, offOn },
        { "Mode",         0.0f,   4.0f,   0.0f, "",   0.0f, 0, "STEREO",   1.0f,
          "Stereo|Mid solo|Side solo|Left only|Right only" },
    };

    // Positions in the table must match the enum, and a parameter added to just one of them stops
    // the build here.
    static_assert (std::size (utilityParams) == Utility::numParameters);

    // The share of the remaining distance covered per sample: a time constant of about 500
    // samples, or 10 ms at 48 kHz.
    constexpr float smoothing = 0.002f;
    constexpr float halfPi = 1.5707964f;
    constexpr float panCrossfeed = 0.70710677f;
}

/** The switches and targets of one block. */
struct Utility::Block
{
    bool invertL = false, invertR = false, swap = false, mono = false, muteL = false, muteR = false;
    int mode = stereo;
    float gain = 1.0f, width = 1.0f, pan = 0.0f;
};

//==============================================================================
Utility::Utility() noexcept
    : BuiltInInsertEffect (utilityParams)
{
    initParamValues();
}

Utility::~Utility() = default;

void Utility::prepare (double newRate, int)
{
    // 62.831856 = 2 pi x 10 in single precision: the corner at 10 Hz.
    dcCoeff = 1.0f - std::exp (-62.831856f / (float) newRate);
    reset();
}

void Utility::reset() noexcept
{
    dcState[0] = dcState[1] = 0.0f;
    // A negative gain marks that no block has run yet. A real gain is never below zero, so process
    // can tell the two apart and start at the targets instead of gliding up.
    smoothedGain = -1.0f;
    smoothedWidth = -1.0f;
    smoothedPan = 0.0f;
}

template <bool dcOn, bool panning>
void Utility::run (const Block& b, float* left, float* right, int numSamples) noexcept
{
    // Works on local copies in the loop; they are written back at the end so that the next block
    // continues the glide.
    float g = smoothedGain, w = smoothedWidth, p = smoothedPan;
    float lastPan = 0.0f, panSin = 0.0f, panCos = 1.0f;
    bool panKnown = false;

    for (int i = 0; i < numSamples; ++i)
    {
        g += (b.gain - g) * smoothing;
        w += (b.width - w) * smoothing;
        p += (b.pan - p) * smoothing;

        float l = b.invertL ? -left[i] : left[i];
        float r = b.invertR ? -right[i] : right[i];

        if (b.swap)
            std::swap (l, r);

        // Muting follows the swap, so with both on, Mute L silences what came in on the right.
        if (b.muteL)
            l = 0.0f;

        if (b.muteR)
            r = 0.0f;

        if (dcOn)
        {
            // The state follows the slow part of the signal, and subtracting it leaves what lies
            // above the corner.
            dcState[0] += (l - dcState[0]) * dcCoeff;
            l -= dcState[0];
            dcState[1] += (r - dcState[1]) * dcCoeff;
            r -= dcState[1];
        }

        // These four modes make both sides equal, so the side signal below is zero and width has
        // no effect on them.
        switch (b.mode)
        {
            case midSolo:   l = r = (l + r) * 0.5f; break;
            case sideSolo:  l = r = (l - r) * 0.5f; break;
            case leftOnly:  r = l; break;
            case rightOnly: l = r; break;
            default:        break;
        }

        if (b.mono)
            l = r = (l + r) * 0.5f;

        const float m = (l + r) * 0.5f;
        // Width scales the difference between the sides: 0 gives mono, 1 leaves the signal as it
        // is, and 2 turns 1 and 0 into 1.5 and -0.5.
        const float s = (l - r) * 0.5f * w;
        float outL = m + s, outR = m - s;

        if (panning && p != 0.0f)
        {
            // The angle changes only while the pan glides; a settled pan reuses its sine.
            if (! panKnown || p != lastPan)
            {
                // Full pan gives a quarter turn: the far side fades to almost nothing while 0.707
                // of it is added to the near side. Half pan adds 0.5 and leaves the far side at
                // 0.707.
                const float t = std::abs (p) * halfPi;
                panSin = panCrossfeed * std::sin (t);
                panCos = std::cos (t);
                lastPan = p;
                panKnown = true;
            }

            if (p > 0.0f)
            {
                // The crossfeed must read outL before the next line turns it down; the other
                // branch mirrors this.
                outR += panSin * outL;
                outL *= panCos;
            }
            else
            {
                outL += panSin * outR;
                outR *= panCos;
            }
        }

        left[i] = g * outL;
        right[i] = g * outR;
    }

    smoothedGain = g;
    smoothedWidth = w;
    smoothedPan = p;
}

void Utility::process (float* left, float* right, int numSamples) noexcept
{
    Block b;
    b.invertL = tone::isOn (param (phaseL));
    b.invertR = tone::isOn (param (phaseR));
    b.swap = tone::isOn (param (swap));
    b.mono = tone::isOn (param (mono));
    b.muteL = tone::isOn (param (muteL));
    b.muteR = tone::isOn (param (muteR));
    // The clamp keeps the index within the Mode enum, whose order matches the choices in the
    // parameter table.
    b.mode = tone::steppedIndex (param (listenMode), 0, 4);
    b.gain = tone::gainOfDb (param (gain));
    b.width = param (width) * 0.01f;
    b.pan = param (pan) * 0.01f;
    const bool dcOn = tone::isOn (param (dcFilter));

    // Comes before the check for an empty block, so even a call without samples fixes the starting
    // values after a reset.
    if (smoothedGain < 0.0f)
    {
        smoothedGain = b.gain;
        smoothedWidth = b.width;
        smoothedPan = b.pan;
    }

    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // A pan that sits at the centre and stays there changes nothing.
    const bool panning = b.pan != 0.0f || smoothedPan != 0.0f;

    // A pan gliding back to the centre still has a non-zero smoothedPan, so it keeps the panning
    // version and does not jump.
    if (dcOn)
        panning ? run<true, true> (b, left, right, numSamples) : run<true, false> (b, left, right, numSamples);
    else
        panning ? run<false, true> (b, left, right, numSamples) : run<false, false> (b, left, right, numSamples);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeUtility()
{
    return std::make_unique<Utility>();
}

} // namespace ondrel
