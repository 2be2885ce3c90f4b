#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/** The settings a reverb effect hands to its ReverbCore once per block. */
struct ReverbSettings
{
    std::int32_t mode = 1;       // 0 Room, 1 Hall, 2 Plate
    float preDelayMs = 20.0f;    // 0..200 ms
    float size = 0.5f;           // room size 0..1
    float decaySeconds = 2.2f;   // decay time, at least 0.1 s
    float damping = 0.4f;        // high-frequency damping 0..1
    float diffusion = 0.7f;      // 0..1
    float modulation = 0.3f;     // 0..1
    float width = 1.0f;          // stereo width 0..1
    float lowCutHz = 100.0f;     // output low cut 20..1000 Hz
    float highCutHz = 12000.0f;  // output high cut 1000..20000 Hz

    bool operator== (const ReverbSettings& other) const noexcept;
    bool operator!= (const ReverbSettings& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/**
    The algorithmic stereo reverb that the Reverb, Gate Reverb and Vocal Reverb share:
    a stereo pre-delay with early reflections, two chains of four allpass diffusers, an
    eight-line feedback delay network with a Householder matrix, modulated Catmull-Rom
    taps and per-line damping, then width, low-cut and high-cut on the output.

    Line lengths, line gains and the pre-delay glide towards new settings sample by
    sample; the first settings after prepare or reset apply at once.
*/
class ReverbCore
{
public:
    ReverbCore();

    //==============================================================================
    /** Sizes every buffer for the rate and clears the state. Message thread; allocates. */
    void prepare (double sampleRate);

    /** Silences every line at once; the next settings apply without a glide. Audio thread. */
    void reset() noexcept;

    /** Takes the settings for the coming block (out-of-range fields are clamped). Audio thread. */
    void setParams (const ReverbSettings& settings) noexcept;

    /** Runs one stereo sample and returns the wet pair. Audio thread; prepare must come first. */
    void processSample (float inL, float inR, float* wetL, float* wetR) noexcept;

    //==============================================================================
    /** Length of each pre-delay line in samples (a power of two). */
    int preDelayLineSize() const noexcept   { return preDelaySize; }

    /** Length of each network line in samples (a power of two). */
    int networkLineSize() const noexcept    { return lineSize; }

    /** Target and current nominal delay of network line k, in samples. */
    double lineLengthTarget (int k) const noexcept   { return lengthTarget[k]; }
    double lineLengthCurrent (int k) const noexcept  { return lengthCurrent[k]; }

    /** Target and current feedback gain of network line k. */
    double lineGainTarget (int k) const noexcept     { return gainTarget[k]; }
    double lineGainCurrent (int k) const noexcept    { return gainCurrent[k]; }

    /** Target and current pre-delay, in samples. */
    double preDelayTargetSamples() const noexcept    { return preDelayTarget; }
    double preDelayCurrentSamples() const noexcept   { return preDelayCurrent; }

    /** Allpass coefficient of the diffusers. */
    float diffusionCoefficient() const noexcept      { return diffusionCoef; }

    /** Level of the early reflections (0 in Plate mode). */
    float earlyReflectionLevel() const noexcept      { return earlyLevel; }

    /** Length of allpass diffuser i (0..3 left chain, 4..7 right chain), in samples. */
    int allpassLength (int i) const noexcept         { return allpasses[i].length; }

    /** True when all glides have reached their targets. */
    bool isSettled() const noexcept                  { return settled; }

private:
    struct Allpass
    {
        std::vector<float> buffer;
        int position = 0;
        int length = 1;
    };

    static constexpr int numLines = 8;

    float readPreDelay (const std::vector<float>& line, double delay) const noexcept;

    double sampleRate = 48000.0;
    bool snapPending = true;

    std::vector<float> preDelayL, preDelayR;
    int preDelaySize = 64;
    int preDelayWrite = 0;

    std::vector<float> lines[numLines];
    int lineSize = 64;
    int lineWrite = 0;

    double preDelayTarget = 0.0, preDelayCurrent = 0.0;
    double lengthTarget[numLines] {}, lengthCurrent[numLines] {};
    double gainTarget[numLines] {}, gainCurrent[numLines] {};
    float dampState[numLines] {};
    double phase[numLines] {}, phaseStep[numLines] {};
    float modDepth[numLines] {};

    Allpass allpasses[8];

    ReverbSettings applied;
    bool hasApplied = false;
    bool settled = false;

    float dampCoef = 1.0f;
    float diffusionCoef = 0.5f;
    float earlyLevel = 0.3f;
    float modAmount = 0.0f;
    float widthAmount = 1.0f;
    float lowCutCoef = 0.01f;
    float highCutCoef = 0.9f;

    float highCutL = 0.0f, highCutR = 0.0f, lowCutL = 0.0f, lowCutR = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbCore)
};

} // namespace ondrel
