#pragma once

#include "effects/framework/Biquad.h"
#include "effects/framework/BuiltInInsertEffect.h"
#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/** The 32 third-octave centre frequencies (Hz) of the graphic EQ, shared by the effect and
    its editor's curve. */
constexpr int eq32NumBands = 32;
constexpr float eq32BandFrequencies[eq32NumBands] = {
    20.0f,   25.0f,   31.5f,   40.0f,   50.0f,   63.0f,   80.0f,    100.0f,
    125.0f,  160.0f,  200.0f,  250.0f,  315.0f,  400.0f,  500.0f,   630.0f,
    800.0f,  1000.0f, 1250.0f, 1600.0f, 2000.0f, 2500.0f, 3150.0f,  4000.0f,
    5000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f, 18000.0f, 20000.0f
};

/** True when band b (0..31) can be designed at this rate: its centre lies below 0.49 x the
    rate. Higher bands would put the peaking section's poles outside the unit circle, so the
    effect skips them and the curve leaves them out. */
bool eq32BandFitsRate (int band, double sampleRate) noexcept;

//==============================================================================
/**
    The 32-band graphic EQ (type 33, "EQ 32"): one peaking section per band at a common Q,
    an output gain, and either one set of bands for both channels ("Single Stereo") or a
    second set, the "R" parameters, for the right channel ("Dual Mono").

    Each band's section is designed in double precision and run in single precision
    (transposed direct form II), bands in order 0..31. A design is made on the audio thread
    only when the band's gain or the Q changed since the last one; a band within 0.01 dB of
    0 is skipped and its state cleared. Every block is pushed into the base's analysis ring
    for the editor's analyser.
*/
class Eq32Effect final : public BuiltInInsertEffect<EffectTypeId::eq32>
{
public:
    enum Param
    {
        firstBand = 0,            ///< 0..31: the bands ("20 Hz" .. "20 kHz"), dB
        range = 32,               ///< the editor's display range; no effect on the sound
        q = 33,
        outGain = 34,
        mode = 35,                ///< "Single Stereo|Dual Mono"
        firstRightBand = 36,      ///< 36..67: the right channel's bands in Dual Mono
        rta = 68,                 ///< the editor's analyser on or off
        numEq32Params = 69
    };

    /** The designed gain of a band whose section is not made; forces a design. */
    static constexpr float notDesigned = 1.0e9f;

    Eq32Effect();

    //==============================================================================
    /** Stores the rate, sizes the analysis ring, forgets the Q, resets. Message thread. */
    void prepare (double sampleRate, int maxBlockSize) override;

    /** Clears every band's state and marks every design as not made. Audio thread. */
    void reset() noexcept override;

    /** Audio thread. */
    void process (float* left, float* right, int numSamples) noexcept override;

    //==============================================================================
    /** Band b's single-precision section on channel ch (0 left, 1 right), as the last block
        left it. */
    const Biquad& bandSection (int ch, int band) const noexcept { return sections[ch][band]; }

    /** The gain (dB) band b's coefficients on channel ch were made for, or notDesigned. */
    float designedGain (int ch, int band) const noexcept { return designedGains[ch][band]; }

private:
    void runChannel (int ch, float* x, int numSamples, int firstParam) noexcept;

    float designedQ = -1.0f;
    Biquad sections[2][eq32NumBands];   // coefficients and state of each band
    float designedGains[2][eq32NumBands] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Eq32Effect)
};

/** A new EQ 32 at its defaults. */
std::unique_ptr<InsertEffect> makeEq32Effect();

//==============================================================================
/** The editor's copy of the 32 band designs, for drawing the curve. Message thread. */
struct Eq32Response
{
    double coefficients[eq32NumBands][5] {};  ///< b0, b1, b2, a1, a2 of each band
    bool active[eq32NumBands] {};
    double sampleRate = 48000.0;
};

/** Designs the bands of the curve from 32 gains (dB) as the effect does: a band is active
    when |gain| >= 0.01 dB and it fits the rate; inactive bands keep their old coefficients.
    Pure; never touches an effect. Message thread. */
void computeEq32BandCoefficients (Eq32Response& response, const float* gains, float q, double sampleRate) noexcept;

/** The curve's gain in dB at frequencyHz: the sum of the active bands' responses; 0 when
    none is active. Message thread. */
double eq32ResponseDb (const Eq32Response& response, double frequencyHz) noexcept;

} // namespace ondrel
