/*
 * Runs a tempo tracker as an insert effect that leaves the audio untouched. A block is mixed to
 * mono in chunks and fed to the tracker, which calls back into spectrumOfFrame when it has a frame
 * ready, so the transform belongs to the effect and the onset logic to the tracker. publishTempo
 * then turns the tracker's results into meter values and, if its conditions hold, the global
 * tempo. prepare must come first, since it creates the transform.
 */
#include "effects/dynamics/TempoDetect.h"

#include "engine/BeatClock.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef tempoParams[] = {
        { "Apply",   0.0f,   1.0f,   1.0f, "",    0.0f, 0, "TEMPO", 1.0f, "Off|On" },
        { "Mode",    0.0f,   1.0f,   0.0f, "",    0.0f, 0, "TEMPO", 1.0f, "Follow|Once" },
        { "Min",    60.0f, 200.0f,  60.0f, "BPM", 0.0f, 0, "RANGE", 0.0f },
        { "Max",    60.0f, 200.0f, 200.0f, "BPM", 0.0f, 0, "RANGE", 0.0f },
        { "Sens",    0.0f, 100.0f,  50.0f, "%",   0.0f, 0, "RANGE", 0.0f },
        { "Octave",  0.0f,   2.0f,   1.0f, "",    0.0f, 0, "TEMPO", 1.0f, "Half|Auto|Double" },
        { "Reset",   0.0f,   1.0f,   0.0f, "",    0.0f, 0, "TEMPO", 1.0f, "Off|On" },
    };

    static_assert (std::size (tempoParams) == TempoDetect::numParameters);
}

TempoDetect::TempoDetect() noexcept
    : BuiltInInsertEffect (tempoParams)
{
    initParamValues();
}

TempoDetect::~TempoDetect() = default;

void TempoDetect::prepare (double newRate, int)
{
    sampleRate = newRate;
    tempoTracker.prepare (newRate);
    const int size = tempoTracker.frameSize();
    // The transform takes its size as a power of two: 1024 gives order 10 and 2048 gives order 11.
    fft = std::make_unique<juce::dsp::FFT> ((int) std::lround (std::log2 ((double) size)));
    // The in-place transform needs twice the frame length as working space.
    work.assign ((size_t) size * 2, 0.0f);
    lastApplied = -1.0f;
    appliedOnce = false;
}

void TempoDetect::reset() noexcept
{
    tempoTracker.reset();
    lastApplied = -1.0f;
    appliedOnce = false;
}

std::pair<float, float> TempoDetect::bpmRange (float minValue, float maxValue) noexcept
{
    // Both ends come from the original arguments, so equal or crossed settings still give a range:
    // 120 and 120 become 115 and 125, while 200 and 60 become 55 and 205.
    return { std::min (maxValue - 5.0f, minValue), std::max (minValue + 5.0f, maxValue) };
}

void TempoDetect::spectrumOfFrame (const float* frame, float* magnitudes) noexcept
{
    const int size = tempoTracker.frameSize();
    std::copy (frame, frame + size, work.begin());
    std::fill (work.begin() + size, work.end(), 0.0f);
    fft->performFrequencyOnlyForwardTransform (work.data(), true);
    const float scale = 1.0f / (float) size;

    for (int i = 0; i < size / 2; ++i)
        magnitudes[i] = work[(size_t) i] * scale;
}

void TempoDetect::process (float* left, float* right, int numSamples) noexcept
{
    if (fft == nullptr || left == nullptr || right == nullptr)
        return;

    // Handled before the analysis so that this block already feeds a cleared tracker. It also
    // clears appliedOnce, which lets Once mode write again.
    if (param (resetSwitch) > 0.5f)
    {
        reset();
        setParamClamped (resetSwitch, 0.0f);
    }

    const auto [low, high] = bpmRange (param (minBpm), param (maxBpm));
    const float sens = param (sensitivity);

    // mono holds chunkSize samples, so a block of 600 goes through as 256, 256 and 88.
    for (int done = 0; done < numSamples;)
    {
        const int len = std::min (chunkSize, numSamples - done);

        for (int i = 0; i < len; ++i)
            mono[i] = (left[done + i] + right[done + i]) * 0.5f;

        tempoTracker.process (mono, len, low, high, sens, *this);
        done += len;
    }

    publishTempo();
}

void TempoDetect::publishTempo() noexcept
{
    float t = tempoTracker.tempoOut();
    float shown = 0.0f;

    if (t > 1.0f)
    {
        const int choice = (int) std::lround (param (octave));

        if (choice <= 0)
        {
            t *= 0.5f;
        }
        else if (choice >= 2)
        {
            t *= 2.0f;
        }
        else
        {
            // The target range is wider than an octave, so the two loops cannot undo each other:
            // 70 becomes 140 and 172 becomes 86.
            while (t < 75.0f)
                t *= 2.0f;

            while (t >= 170.0f)
                t *= 0.5f;
        }

        shown = std::clamp (t, beatClock::minTempo, beatClock::maxTempo);
    }

    meterValues[0].store (shown, std::memory_order_relaxed);
    meterValues[1].store (tempoTracker.confidenceOut(), std::memory_order_relaxed);
    meterValues[2].store ((float) tempoTracker.onsetCount(), std::memory_order_relaxed);
    meterValues[3].store (tempoTracker.lockedOut() ? 1.0f : 0.0f, std::memory_order_relaxed);

    if (! (param (apply) > 0.5f && tempoTracker.lockedOut() && shown > 0.0f))
        return;

    if (beatClock::tempoSource().load() == 2)
        return;

    const bool once = param (mode) > 0.5f;

    if (once && appliedOnce)
        return;

    const float v = std::round (shown * 10.0f) * 0.1f;

    // The comparison is with the last value written, not the last one detected, so slow drift adds
    // up: after 128.0, 128.3 is held back and 128.6 goes out.
    if (lastApplied >= 0.0f && std::abs (v - lastApplied) < 0.5f)
        return;

    beatClock::globalTempo().exchange (v);
    beatClock::tempoSource().exchange (1);
    lastApplied = v;

    if (once)
        appliedOnce = true;
}

//==============================================================================
std::unique_ptr<InsertEffect> makeTempoDetect()
{
    return std::make_unique<TempoDetect>();
}

} // namespace ondrel
