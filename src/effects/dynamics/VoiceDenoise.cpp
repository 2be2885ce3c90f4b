/*
 * Cuts steady noise by transforming overlapping frames of both channels, scaling each frequency
 * bin and adding the frames back together. process collects samples and runs processFrame once per
 * hop; that either sums noise for a learning run or computes gains from the tracked noise, then
 * smooths them, meters them and rebuilds the audio. The noise estimate lives in bins of the
 * current frame size, while the profile is kept in a form independent of size and rate, and the
 * two are converted at every switch. Restored profiles reach the audio thread through staged, and
 * the audio thread answers through published. prepare must come before processing, as it makes all
 * the buffers.
 */
#include "effects/dynamics/VoiceDenoise.h"

#include "effects/dynamics/FiniteInput.h"
#include "effects/dynamics/ToneParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace ondrel
{

namespace
{
    // The index order is stored in projects and presets: append only.
    const ParamDef voiceDenoiseParams[] = {
        { "Amount",     0.0f,  100.0f,  70.0f, "%",   50.0f, 0, "DENOISE", 0.0f },
        { "Range",      0.0f,   40.0f,  24.0f, "dB",  24.0f, 1, "DENOISE", 0.0f },
        { "Attack",     1.0f,  200.0f,  10.0f, "ms",  20.0f, 1, "TIMING",  0.1f },
        { "Release",   20.0f, 2000.0f, 250.0f, "ms", 250.0f, 1, "TIMING",  0.1f },
        { "Learn",      0.0f,    1.0f,   0.0f, "",     0.0f, 0, "LEARN",   1.0f, "Off|On" },
        { "Latency",    0.0f,    2.0f,   0.0f, "",     0.0f, 0, "LATENCY", 1.0f, "Quality|Low|Ultra Low" },
    };

    static_assert (std::size (voiceDenoiseParams) == VoiceDenoise::numParameters);

    constexpr double learnSeconds = 2.0;
    constexpr float powerSmoothing = 0.85f;
    constexpr float powerShare = 0.14999998f;     // 1 - 0.85 in single precision
    constexpr float priorSmoothing = 0.9f;
    constexpr float priorShare = 0.10000002f;     // 1 - 0.9 in single precision
    constexpr double noiseFallSeconds = 1.5;
    constexpr double noiseRiseSeconds = 15.0;
    constexpr float trackedOverSubtraction = 1.4f;

    int baseSizeFor (double rate) noexcept
    {
        // Keeps a base frame near 10.7 ms as the rate grows: 512 at 48 kHz, 1024 at 96 kHz and
        // 2048 at 192 kHz all give bins 93.75 Hz wide.
        return rate < 70000.0 ? 512 : rate < 180000.0 ? 1024 : 2048;
    }

    /** v, but at least floor (a NaN gives floor). */
    float atLeast (float v, float floor) noexcept
    {
        return v >= floor ? v : floor;
    }

    /** The power floor of frame size n: n^2 x 1e-13. */
    float powerFloorOf (int n) noexcept
    {
        // About 2.6e-8 for n = 512. Growing with n squared follows the power of an unscaled
        // transform, and a floor above zero keeps the later divisions by the noise valid.
        return (float) n * (float) n * 1.0e-13f;
    }

    /** One value of `source` (0..last) at position p: the mean over [p - e/2, p + e/2] when a
        step e spans more than 1.5 entries, else the linear interpolation. */
    float resampleAt (const float* source, int last, double p, double e) noexcept
    {
        if (e > 1.5)
        {
            // The edges round outward to whole entries: p = 4 with e = 2 averages entries 3, 4 and
            // 5. Averaging lets a coarse step take in the entries it would otherwise jump over.
            const int from = std::max (0, (int) std::floor (p - e * 0.5));
            const int to = std::min ((int) std::ceil (p + e * 0.5), last);
            double sum = 0.0;

            for (int j = from; j <= to; ++j)
                sum += source[j];

            return to >= from ? (float) (sum / (double) (to - from + 1)) : 0.0f;
        }

        // Needs p within 0..last, which both callers ensure by clamping. At p = last the neighbour
        // is clamped too, so nothing past the end is read.
        const int i = (int) std::floor (p);
        const int next = std::min (i + 1, last);
        const double frac = p - (double) i;
        return (float) ((double) source[i] + ((double) source[next] - (double) source[i]) * frac);
    }
}

//==============================================================================
VoiceDenoise::SequencedValues::SequencedValues() noexcept
{
    // Gives readers zeros, meaning no profile, until the first write.
    for (auto& v : values)
        v.store (0.0f, std::memory_order_relaxed);
}

void VoiceDenoise::SequencedValues::write (const float* source) noexcept
{
    // A write takes the sequence from, say, 4 to 5 and then 6. The release fence keeps the odd
    // mark ahead of the values, and the final release store puts the even mark after them. The
    // plain relaxed load is enough because no other thread writes the sequence.
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (int i = 0; i < extraValueCount; ++i)
        values[i].store (source[i], std::memory_order_relaxed);

    sequence.store (s + 2, std::memory_order_release);
}

bool VoiceDenoise::SequencedValues::tryRead (float* dest, std::uint32_t& sequenceRead) const noexcept
{
    const auto before = sequence.load (std::memory_order_acquire);

    if ((before & 1u) != 0)
        return false;

    for (int i = 0; i < extraValueCount; ++i)
        dest[i] = values[i].load (std::memory_order_relaxed);

    // Pairs with the writer's fence: if any value read above came from a newer write, the reload
    // below sees a changed sequence. On false, dest may hold a mixture and must not be used.
    std::atomic_thread_fence (std::memory_order_acquire);
    sequenceRead = before;
    return sequence.load (std::memory_order_relaxed) == before;
}

float VoiceDenoise::SequencedValues::read (int i) const noexcept
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            const float v = values[i].load (std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                return v;
        }

        // This loop can wait for a writer, so it belongs to the message thread; the audio thread
        // uses tryRead and gives up instead.
        std::this_thread::yield();
    }
}

//==============================================================================
VoiceDenoise::VoiceDenoise()
    : BuiltInInsertEffect (voiceDenoiseParams)
{
    initParamValues();
}

VoiceDenoise::~VoiceDenoise() = default;

void VoiceDenoise::allocate()
{
    const auto m = (size_t) baseN;

    for (int k = 0; k < 3; ++k)
    {
        const int n = baseN >> k;
        auto& s = sizes[k];
        // The transform takes the exponent, 9 for 512 points. Rounding protects against a
        // logarithm that lands just below the whole number.
        s.fft = std::make_unique<juce::dsp::FFT> ((int) std::lround (std::log2 ((double) n)));
        s.window.resize ((size_t) n);

        // The window is applied before the forward and after the inverse transform, so the pair
        // multiplies to a Hann window. Dividing by n, not n - 1, makes those windows sum to a
        // constant 2 at a hop of n / 4.
        for (int j = 0; j < n; ++j)
            s.window[(size_t) j] = (float) std::sqrt (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi
                                                                              * (double) j / (double) n));
    }

    for (auto& c : channels)
    {
        c.input.assign (m, 0.0f);
        c.output.assign (m, 0.0f);
        c.overlap.assign (2 * m, 0.0f);
    }

    frameTime.assign (m, {});
    frameSpectrum.assign (m, {});

    const auto b = m / 2 + 1;

    for (auto* v : { &power, &smoothedPower, &noise, &prior, &gains, &smoothedGains })
        v->assign (b, 0.0f);

    learnSum.assign (b, 0.0);
}

void VoiceDenoise::prepare (double newRate, int)
{
    rate = newRate;
    sampleRate = newRate;
    const int m = baseSizeFor (newRate);

    // Rates that share a base size, such as 44.1 and 48 kHz, keep the existing buffers.
    if (m != baseN || current == nullptr)
    {
        baseN = m;
        allocate();
    }

    prepared = true;
    latencyIndex = -1;
    // Must be cleared before selectFrameSize, which would otherwise carry over an estimate whose
    // bins belong to the former rate.
    noiseInitialised = false;
    noiseFromLearned = false;
    selectFrameSize (tone::steppedIndex (param (latency), 0, 2));
    applyPending = profilePresent;
}

void VoiceDenoise::reset() noexcept
{
    for (auto& c : channels)
    {
        std::fill (c.input.begin(), c.input.end(), 0.0f);
        std::fill (c.output.begin(), c.output.end(), 0.0f);
        std::fill (c.overlap.begin(), c.overlap.end(), 0.0f);
    }

    // The frame starts out as if three quarters full of silence, so the first transform runs after
    // one hop of input.
    writePosition = frameN - hop;
    std::fill (smoothedGains.begin(), smoothedGains.end(), 1.0f);
    std::fill (prior.begin(), prior.end(), 0.0f);
    std::fill (smoothedPower.begin(), smoothedPower.end(), 0.0f);
    smoothedPowerInitialised = false;
    learnFramesLeft = 0;
    learnFinished = false;
    // If Learn is still on, the next block sees a fresh rising edge and starts a new run.
    previousLearn = 0.0f;
    meterDb = 0.0f;
    meterValues[0].store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
void VoiceDenoise::selectFrameSize (int index) noexcept
{
    // Taken first because the code below and reset clear all three.
    const bool keepEstimate = noiseInitialised;
    const bool keepLearned = noiseFromLearned;
    const bool wasLearning = learnFramesLeft > 0;

    // Has to run while frameN still describes the bins held in noise. The stored form then bridges
    // the two sizes, so a latency switch doesn't lose the tracked noise.
    if (keepEstimate)
        binsToProfile (noise.data(), frameN, rate, profileWork.data());

    latencyIndex = index;
    frameN = baseN >> index;
    hop = frameN / 4;
    bins = frameN / 2 + 1;
    current = &sizes[index];

    std::fill (noise.begin(), noise.end(), 0.0f);
    std::fill (gains.begin(), gains.end(), 1.0f);
    noiseInitialised = false;
    noiseFromLearned = false;
    publishedLatency.store (frameN, std::memory_order_relaxed);
    reset();   // also clears the smoothed power, the prior term and a learning run

    if (keepEstimate)
    {
        profileToBins (profileWork.data(), frameN, rate, noise.data());
        noiseInitialised = true;
        noiseFromLearned = keepLearned;
    }

    // A run in progress starts again from zero, since its sums were made for other bins and
    // another hop.
    if (wasLearning)
        startLearning();
}

void VoiceDenoise::takeStagedProfile() noexcept
{
    const auto waiting = staged.sequenceNow();

    if (waiting == stagedTaken.load (std::memory_order_relaxed))
        return;

    float values[extraValueCount];
    std::uint32_t sequenceRead = 0;

    // A restore that is being staged right now is taken at a later block.
    if (! staged.tryRead (values, sequenceRead))
        return;

    profilePresent = values[0] > 0.5f;
    std::copy (values + 1, values + extraValueCount, profile.begin());
    // Published before stagedTaken is stored with release. A message thread that sees the set as
    // taken is then sure to find it in published and not the older values.
    published.write (values);
    stagedTaken.store (sequenceRead, std::memory_order_release);
    applyPending = true;
}

void VoiceDenoise::applyProfile() noexcept
{
    profileToBins (profile.data(), frameN, rate, noise.data());
    noiseInitialised = true;
    noiseFromLearned = true;
    // The prior term and the smoothed power were built against the former noise; the next
    // computeGains seeds the power afresh.
    std::fill (prior.begin(), prior.end(), 0.0f);
    smoothedPowerInitialised = false;
}

void VoiceDenoise::startLearning() noexcept
{
    // Two seconds at 48 kHz with a hop of 128 is 750 frames.
    learnFramesLeft = std::max (1, (int) std::ceil (learnSeconds * rate / (double) hop));
    learnFrames = 0;
    std::fill (learnSum.begin(), learnSum.end(), 0.0);
}

void VoiceDenoise::publishProfile() noexcept
{
    float values[extraValueCount];
    values[0] = profilePresent ? 1.0f : 0.0f;
    std::copy (profile.begin(), profile.end(), values + 1);
    published.write (values);
}

float VoiceDenoise::overSubtraction() const noexcept
{
    const float a = std::clamp (param (amount) * 0.01f, 0.0f, 1.0f);
    // At the default Amount of 70 % this gives 2.05 for a learned profile and 2.87 for a tracked
    // one. computeGains repeats the formula, so change both together.
    return (noiseFromLearned ? 1.0f : trackedOverSubtraction) * (1.0f + 1.5f * a);
}

//==============================================================================
void VoiceDenoise::binsToProfile (const float* source, int n, double fs, float* points) noexcept
{
    const double binWidth = fs / n;
    const double e = profileStepHz / binWidth;
    const int last = n / 2;

    for (int i = 0; i < profilePoints; ++i)
    {
        // At 44.1 kHz with 512 points the bins end at 22.05 kHz, so the clamp makes the profile
        // points above that repeat the last bin.
        const double p = std::clamp ((double) i * profileStepHz / binWidth, 0.0, (double) last);
        points[i] = resampleAt (source, last, p, e) / (float) n;
    }
}

void VoiceDenoise::profileToBins (const float* points, int n, double fs, float* dest) noexcept
{
    const double binWidth = fs / n;
    const double e = binWidth / profileStepHz;
    const float floorPower = powerFloorOf (n);

    for (int k = 0; k <= n / 2; ++k)
    {
        // Bins above 24 kHz take the last profile point. At 48 kHz with N = 128 a bin spans four
        // steps, so inner bins average five points.
        const double q = std::clamp ((double) k * binWidth / profileStepHz, 0.0, (double) (profilePoints - 1));
        dest[k] = atLeast (resampleAt (points, profilePoints - 1, q, e) * (float) n, floorPower);
    }
}

//==============================================================================
double VoiceDenoise::extraValue (int i) const
{
    if (i < 0 || i >= extraValueCount)
        return 0.0;

    // A restore the audio thread has not taken yet is what the effect holds.
    if (staged.sequenceNow() != stagedTaken.load (std::memory_order_acquire))
        return staged.read (i);

    return published.read (i);
}

void VoiceDenoise::setExtraValue (int i, double v)
{
    if (i < 0 || i >= extraValueCount)
        return;

    // A point that is not a finite power (a damaged project) counts as no noise there.
    const bool usable = std::isfinite (v) && v > 0.0;
    // A NaN flag compares false and reads as absent. The cap comes before the cast because a
    // double beyond the float range has no defined conversion.
    incoming[(size_t) i] = i == 0 ? (v > 0.5 ? 1.0f : 0.0f)
                                  : usable ? (float) std::min (v, (double) std::numeric_limits<float>::max()) : 0.0f;

    if (i == extraValueCount - 1)
        staged.write (incoming.data());
}

//==============================================================================
void VoiceDenoise::process (float* left, float* right, int numSamples) noexcept
{
    // Before prepare there are no buffers, so the audio passes unchanged.
    if (! prepared)
        return;

    const int index = tone::steppedIndex (param (latency), 0, 2);

    // The size is settled before any profile is applied, so that the profile is converted for the
    // bins actually in use.
    if (index != latencyIndex)
        selectFrameSize (index);

    takeStagedProfile();

    if (applyPending)
    {
        applyPending = false;

        // A restored set whose flag is off leaves the current noise estimate in place.
        if (profilePresent)
            applyProfile();
    }

    const float learnValue = param (learn);

    if (learnValue > 0.5f && previousLearn <= 0.5f)
        startLearning();

    previousLearn = learnValue;

    if (left != nullptr && right != nullptr)
    {
        dynamics::zeroNonFinite (left, right, numSamples);
        float* io[2] = { left, right };

        for (int i = 0; i < numSamples;)
        {
            // Stops at the end of the hop, whatever the block size. With N = 512 and a hop of 128,
            // a first block of 200 samples is split into 128, a frame, then 72. readFrom runs over
            // 0..127 in step with the write position.
            const int run = std::min (numSamples - i, frameN - writePosition);
            const int readFrom = writePosition + hop - frameN;

            for (int ch = 0; ch < 2; ++ch)
            {
                auto& c = channels[ch];
                // The input must be saved before the next line overwrites the same samples with
                // output.
                std::memcpy (c.input.data() + writePosition, io[ch] + i, sizeof (float) * (size_t) run);
                std::memcpy (io[ch] + i, c.output.data() + readFrom, sizeof (float) * (size_t) run);
            }

            writePosition += run;
            i += run;

            if (writePosition == frameN)
            {
                writePosition = frameN - hop;
                processFrame();
            }
        }
    }

    meterValues[0].store (std::isfinite (meterDb) ? meterDb : 0.0f, std::memory_order_relaxed);

    // The switch goes off once the block is done, and clearing previousLearn lets the next press
    // count as a rising edge.
    if (learnFinished)
    {
        learnFinished = false;
        setParam (learn, 0.0f);
        previousLearn = 0.0f;
    }
}

void VoiceDenoise::processFrame() noexcept
{
    const double fs = rate;
    const double frameSeconds = (double) hop / fs;
    const float share = std::clamp (param (amount) * 0.01f, 0.0f, 1.0f);
    // The default Range of 24 dB gives a gain of about 0.063.
    const float floorGain = std::pow (10.0f, -param (range) / 20.0f);
    const auto coefficientOf = [frameSeconds] (float ms)
    {
        // Smoothing is per hop, not per sample: at 48 kHz with a hop of 128, 10 ms gives about
        // 0.77 and 250 ms about 0.99.
        return (float) std::exp (-frameSeconds / std::max ((double) ms * 0.001, 0.0001));
    };
    const float attackCoef = coefficientOf (param (attack));
    const float releaseCoef = coefficientOf (param (release));
    const float powerFloor = powerFloorOf (frameN);
    const auto& window = current->window;
    const float* inL = channels[0].input.data();
    const float* inR = channels[1].input.data();

    for (int j = 0; j < frameN; ++j)
        frameTime[(size_t) j] = { window[(size_t) j] * inL[j], window[(size_t) j] * inR[j] };

    current->fft->perform (frameTime.data(), frameSpectrum.data(), false);

    // With Z = FFT (left + i right): |XL[k]|^2 + |XR[k]|^2 = (|Z[k]|^2 + |Z[N - k]|^2) / 2.
    const auto* z = frameSpectrum.data();
    // Wraps N - k so that bin 0 is its own mirror, which works because N is a power of two. The
    // factor 0.25 halves the sum given above, leaving the mean power of the two channels.
    const int mask = frameN - 1;

    for (int k = 0; k < bins; ++k)
        power[(size_t) k] = (std::norm (z[k]) + std::norm (z[(frameN - k) & mask])) * 0.25f;

    // While learning, the target gains are 1, so the noise being measured moves towards its full
    // level in the output. The last frame stores the average as the estimate, then converts and
    // publishes it.
    if (learnFramesLeft > 0)
    {
        for (int k = 0; k < bins; ++k)
        {
            learnSum[(size_t) k] += power[(size_t) k];
            gains[(size_t) k] = 1.0f;
        }

        ++learnFrames;

        if (--learnFramesLeft == 0)
        {
            const double frames = std::max (learnFrames, 1);

            for (int k = 0; k < bins; ++k)
                noise[(size_t) k] = atLeast ((float) (learnSum[(size_t) k] / frames), powerFloor);

            noiseInitialised = true;
            noiseFromLearned = true;
            learnFinished = true;
            binsToProfile (noise.data(), frameN, fs, profile.data());
            profilePresent = true;
            publishProfile();
            std::fill (prior.begin(), prior.end(), 0.0f);
        }
    }
    else
    {
        computeGains (share, floorGain, powerFloor);
    }

    smoothGains (attackCoef, releaseCoef);
    updateMeter();
    resynthesise();
}

void VoiceDenoise::computeGains (float share, float floorGain, float powerFloor) noexcept
{
    // The first frame counts entirely as noise. Its ratio to the over-subtracted estimate stays
    // below 1, so at first it is held to the floor.
    if (! noiseInitialised)
    {
        for (int k = 0; k < bins; ++k)
            noise[(size_t) k] = atLeast (power[(size_t) k], powerFloor);

        noiseInitialised = true;
    }

    if (! smoothedPowerInitialised)
    {
        std::copy (power.begin(), power.begin() + bins, smoothedPower.begin());
        smoothedPowerInitialised = true;
    }

    const double frameSeconds = (double) hop / rate;
    // At 48 kHz with a hop of 128, a frame closes about 0.18 % of the gap when falling and 0.018 %
    // when rising.
    const auto fall = (float) (1.0 - std::exp (-frameSeconds / noiseFallSeconds));
    const auto rise = (float) (1.0 - std::exp (-frameSeconds / noiseRiseSeconds));
    const float over = (noiseFromLearned ? 1.0f : trackedOverSubtraction) * (1.0f + 1.5f * share);

    for (int k = 0; k < bins; ++k)
    {
        const float p = power[(size_t) k];
        const float s = powerShare * p + powerSmoothing * smoothedPower[(size_t) k];
        smoothedPower[(size_t) k] = s;

        // The estimate falls quickly to a quieter spectrum, rises slowly to a louder one,
        // and ignores what stands far above it (the voice).
        float estimate = noise[(size_t) k];

        // With an estimate of 1, a smoothed power of 0.5 pulls it down, 3 lifts it slowly, and 4
        // or more leaves it alone. This also runs on a learned estimate, which therefore drifts
        // with the room while the stored profile stays as it was.
        if (s < estimate)
            estimate += (s - estimate) * fall;
        else if (s < 4.0f * estimate)
            estimate += (s - estimate) * rise;

        noise[(size_t) k] = atLeast (estimate, powerFloor);

        // A bin at ten times the scaled noise with no prior gives xi = 0.9 and g = 0.47; the prior
        // then becomes 2.24, and the same power in the next frame gives g = 0.74. Carrying the
        // prior over keeps single noisy frames from flickering open.
        const float gamma = p / std::max (over * noise[(size_t) k], powerFloor);
        const float xi = priorShare * std::max (0.0f, gamma - 1.0f) + priorSmoothing * prior[(size_t) k];
        const float g = xi / (xi + 1.0f);
        prior[(size_t) k] = g * g * gamma;
        // The exponent scales the cut in dB: a floor of -24 dB at half Amount becomes -12 dB. Zero
        // Amount bypasses the power and gives exactly 1.
        gains[(size_t) k] = share == 0.0f ? 1.0f : std::pow (std::max (floorGain, g), share);
    }
}

void VoiceDenoise::smoothGains (float attackCoef, float releaseCoef) noexcept
{
    const int last = bins - 1;

    for (int j = 0; j < bins; ++j)
    {
        // The edge bins stand in for their missing neighbour, so the weights still add up to 1.
        const float below = gains[(size_t) std::max (j - 1, 0)];
        const float above = gains[(size_t) std::min (j + 1, last)];
        // 0.15 x (below + above) + 0.7 x centre: unity gains stay exactly 1.
        const float v = 0.15f * (below + above) + 0.7f * gains[(size_t) j];
        float& gs = smoothedGains[(size_t) j];
        const float c = v > gs ? attackCoef : releaseCoef;
        gs = (1.0f - c) * v + c * gs;

        // The smoothing feeds on its own last value, so a NaN left here would stay in this bin
        // until a reset.
        if (! std::isfinite (gs))
            gs = 1.0f;
    }
}

void VoiceDenoise::updateMeter() noexcept
{
    const double binWidth = rate / frameN;
    // Bin 0 is left out. At 48 kHz with N = 512 the mean covers bins 1 to 106.
    const int from = std::max (1, (int) std::floor (100.0 / binWidth));
    const int to = std::min ((int) std::floor (10000.0 / binWidth), bins - 1);
    double sum = 0.0;

    for (int k = from; k <= to; ++k)
        sum += smoothedGains[(size_t) k];

    const float mean = to >= from ? (float) (sum / (double) (to - from + 1)) : 0.0f;
    // Feeding back 0.7 makes the factor 6 settle at 6 / (1 - 0.7) = 20, the usual dB factor. A
    // steady mean of 0.1 reads -6, then -10.2, and approaches -20.
    meterDb = 6.0f * std::log10 (std::max (mean, 0.0001f)) + 0.7f * meterDb;
}

void VoiceDenoise::resynthesise() noexcept
{
    auto* z = frameSpectrum.data();

    // Bin k and its mirror N - k take the gain of bin k.
    z[0] *= smoothedGains[0];

    for (int k = 1; k < bins; ++k)
    {
        const float g = smoothedGains[(size_t) k];
        z[k] *= g;

        // Bin N / 2 is its own mirror; without this test it would take the gain twice.
        if (k < frameN / 2)
            z[frameN - k] *= g;
    }

    current->fft->perform (frameSpectrum.data(), frameTime.data(), true);   // scaled by 1 / N

    const auto& window = current->window;
    float* overlapL = channels[0].overlap.data();
    float* overlapR = channels[1].overlap.data();

    for (int j = 0; j < frameN; ++j)
    {
        // The 0.5 cancels the sum of 2 that the overlapping squared windows reach.
        const float w = window[(size_t) j] * 0.5f;
        overlapL[j] += w * frameTime[(size_t) j].real();
        overlapR[j] += w * frameTime[(size_t) j].imag();
    }

    for (auto& c : channels)
    {
        float* overlap = c.overlap.data();
        // The first hop has now received all of its overlapping frames and is ready to play. The
        // rest moves down, and the freed tail is zeroed for the next frame to add into.
        std::copy (overlap, overlap + hop, c.output.begin());
        std::memmove (overlap, overlap + hop, sizeof (float) * (size_t) (frameN - hop));
        std::fill (overlap + frameN - hop, overlap + frameN, 0.0f);
        // Keeps the newest three quarters of the input; process fills the last hop again before
        // the next frame.
        std::memmove (c.input.data(), c.input.data() + hop, sizeof (float) * (size_t) (frameN - hop));
    }
}

//==============================================================================
std::unique_ptr<InsertEffect> makeVoiceDenoise()
{
    return std::make_unique<VoiceDenoise>();
}

} // namespace ondrel
