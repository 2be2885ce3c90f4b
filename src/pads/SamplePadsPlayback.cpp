// The pads' sound and their MIDI triggers: the audio thread's render pass and the MIDI
// input threads' handler. Neither allocates, locks, frees nor logs.

#include "pads/Interpolation.h"
#include "pads/SamplePads.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{
namespace
{
constexpr int cutFadeSamples = 64;
constexpr float rampSamples = 96.0f;
constexpr float minimumMidiLevel = 0.01f;
constexpr std::uint32_t controllerGuardMillis = 80;

/** A playing voice's per-block values and running state. */
struct Voice
{
    const float* sl = nullptr;
    const float* sr = nullptr;
    int lastFrame = 0;
    double endPos = 0.0, stopAt = 0.0, step = 1.0, tailScale = 1.0, position = 0.0;
    float g = 0.0f, lastL = 0.0f, lastR = 0.0f;
    int framesPlayed = 0;

    /** The voice's next output frame; false (and silence) once it reached its end. */
    inline bool next (float& l, float& r) noexcept
    {
        if (position >= stopAt)
        {
            l = r = 0.0f;
            return false;
        }

        // Held inside the sample whatever the region says.
        int i0 = (int) position;
        i0 = i0 < 0 ? 0 : (i0 > lastFrame ? lastFrame : i0);
        const int i1 = i0 < lastFrame ? i0 + 1 : lastFrame;
        const float f = (float) (position - (double) i0);
        const float tail = (float) std::min ((endPos - position) * tailScale, 1.0);
        const float head = std::min ((float) framesPlayed * (1.0f / rampSamples), 1.0f);
        const float gain = tail * head * g;
        l = interpolate (sl[i0], sl[i1], f) * gain;
        r = interpolate (sr[i0], sr[i1], f) * gain;
        ++framesPlayed;
        position += step;
        lastL = l;
        lastR = r;
        return true;
    }

    /** How many of the next frames are steady: past the attack ramp (97 frames, so the
        head factor is 1 whatever the rounding), at least one step short of the end ramp,
        of the end and of the last frame pair, so next() would give each of them exactly
        as steady() does. */
    inline int steadyFrames() const noexcept
    {
        if (framesPlayed < 97 || ! (position >= 0.0))
            return 0;

        const double limit = std::min (std::min (endPos - 97.0 * step, stopAt - step), (double) lastFrame - 1.0 - step);
        return position < limit ? (int) std::min ((limit - position) / step, 1.0e9) : 0;
    }

    /** m steady frames added into l and r: next() with the ramps at 1 and no end in reach.
        Returns their peak. */
    inline float steady (float* outL, float* outR, int m) noexcept
    {
        double p = position;
        float peak = 0.0f, l = lastL, r = lastR;
        for (int j = 0; j < m; ++j)
        {
            const int i0 = (int) p;
            const float f = (float) (p - (double) i0);
            l = interpolate (sl[i0], sl[i0 + 1], f) * g;
            r = interpolate (sr[i0], sr[i0 + 1], f) * g;
            p += step;
            outL[j] += l;
            outR[j] += r;
            peak = std::max (peak, std::max (std::abs (l), std::abs (r)));
        }
        position = p;
        framesPlayed += m;
        lastL = l;
        lastR = r;
        return peak;
    }
};
} // namespace

void SamplePads::cut (Pad& p) noexcept
{
    p.fadeLeft = p.lastLeft;
    p.fadeRight = p.lastRight;
    p.active = false;
    p.fadeRemaining = cutFadeSamples;
}

void SamplePads::render (float* left, float* right, int n, double deviceRate) noexcept
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;

    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    if (stopAllRequest.exchange (false, std::memory_order_acq_rel))
        for (auto& p : pads)
            if (p.active)
                cut (p);

    // Chokes act before the block's hits start, so pads of one group hit together all sound.
    for (int i = 0; i < numPads; ++i)
    {
        const auto& p = pads[(size_t) i];
        const int group = p.choke.load (std::memory_order_relaxed);
        if (group <= 0 || ! (p.trigger.load (std::memory_order_relaxed) > 0.0f) || p.sample.load (std::memory_order_acquire) == nullptr)
            continue;

        for (int j = 0; j < numPads; ++j)
        {
            auto& other = pads[(size_t) j];
            if (j != i && other.active && other.choke.load (std::memory_order_relaxed) == group)
                cut (other);
        }
    }

    const double rate = deviceRate > 0.0 ? deviceRate : 48000.0;
    for (auto& p : pads)
        renderPad (p, left, right, n, rate);

    const float target = masterGain.load (std::memory_order_relaxed);
    float now = masterGainNow;

    if (target == 1.0f && now == 1.0f)
        return;

    if (target == now)
    {
        juce::FloatVectorOperations::multiply (left, target, n);
        juce::FloatVectorOperations::multiply (right, target, n);
        return;
    }

    const float step = (target - now) / (float) std::max (n, 1);
    for (int k = 0; k < n; ++k)
    {
        now += step;
        left[k] *= now;
        right[k] *= now;
    }
    masterGainNow = target;
}

void SamplePads::renderPad (Pad& p, float* left, float* right, int n, double deviceRate) noexcept
{
    const float t = p.trigger.exchange (0.0f, std::memory_order_acq_rel);
    const PadSample* s = p.sample.load (std::memory_order_acquire);

    if (t > 0.0f && s != nullptr)
    {
        if (p.active && p.voiceSample != nullptr)
        {
            p.fadeLeft = p.lastLeft;
            p.fadeRight = p.lastRight;
            p.fadeRemaining = cutFadeSamples;
        }

        p.voiceSample = s;
        p.active = true;
        p.framesPlayed = 0;
        p.voiceVelocity = t;
        p.position = (double) s->length * (double) p.start.load (std::memory_order_relaxed);
    }

    // A sample replaced, cleared or swapped under the voice stops it at once (the old one
    // may already be on its way to being freed, so it is never read again).
    if (p.active && s != p.voiceSample)
    {
        p.active = false;
        p.playing.store (false, std::memory_order_relaxed);
        return;
    }

    if (! p.active && p.fadeRemaining <= 0)
    {
        p.playing.store (false, std::memory_order_relaxed);
        p.level.store (0.0f, std::memory_order_relaxed);
        return;
    }

    // Per-block values: the end point, gain and normalize switch act on a playing voice at once.
    Voice v;
    if (p.active)
    {
        v.sl = s->left.data();
        v.sr = s->right.data();
        v.lastFrame = s->length - 1;
        v.endPos = (double) s->length * (double) p.end.load (std::memory_order_relaxed);
        v.stopAt = v.endPos - 1.0;
        v.step = s->sampleRate / deviceRate;
        v.tailScale = 1.0 / (v.step * (double) rampSamples);
        const float norm = normalize.load (std::memory_order_relaxed) ? s->normalizeGain : 1.0f;
        v.g = p.gain.load (std::memory_order_relaxed) * p.voiceVelocity * norm;
        v.position = p.position;
        v.framesPlayed = p.framesPlayed;
        v.lastL = p.lastLeft;
        v.lastR = p.lastRight;
    }

    float peak = 0.0f;
    int k = 0;
    bool active = p.active;

    // While a cut fades, its tail and the voice sound together.
    if (p.fadeRemaining > 0)
    {
        const int fadeEnd = std::min (n, p.fadeRemaining);
        for (; k < fadeEnd; ++k)
        {
            float l = 0.0f, r = 0.0f;
            if (active)
                active = v.next (l, r);

            const float fade = (float) p.fadeRemaining / (float) cutFadeSamples;
            --p.fadeRemaining;
            l += fade * p.fadeLeft;
            r += fade * p.fadeRight;
            left[k] += l;
            right[k] += r;
            peak = std::max (peak, std::max (std::abs (l), std::abs (r)));
        }
    }

    while (active && k < n)
    {
        if (const int m = std::min (v.steadyFrames(), n - k); m > 0)
        {
            peak = std::max (peak, v.steady (left + k, right + k, m));
            k += m;
            continue;
        }

        float l, r;
        active = v.next (l, r);
        left[k] += l;
        right[k] += r;
        peak = std::max (peak, std::max (std::abs (l), std::abs (r)));
        ++k;
    }

    if (p.active)
    {
        p.active = active;
        p.position = v.position;
        p.framesPlayed = v.framesPlayed;
        p.lastLeft = v.lastL;
        p.lastRight = v.lastR;
    }

    p.level.store (peak, std::memory_order_relaxed);
    p.playing.store (p.active, std::memory_order_relaxed);
}

//==============================================================================
void SamplePads::handleMidi (const juce::MidiMessage& message) noexcept
{
    if (message.getRawDataSize() < 3)
        return;

    const auto* data = message.getRawData();
    const int kind = data[0] & 0xf0;
    const bool noteOn = kind == 0x90 && data[2] != 0;
    const bool controller = kind == 0xb0 && data[2] > 0;

    if (! noteOn && ! controller)
        return;

    const int number = data[1] & 0x7f;
    const float level = velocity.load (std::memory_order_relaxed) ? (float) (data[2] & 0x7f) / 127.0f : 1.0f;

    int learning = learnPad.load (std::memory_order_acquire);
    if (juce::isPositiveAndBelow (learning, numPads))
    {
        // Only one message completes a learn, whichever input thread delivers it first.
        if (learnPad.compare_exchange_strong (learning, -1, std::memory_order_acq_rel))
        {
            (noteOn ? pads[(size_t) learning].midiNote : pads[(size_t) learning].cc).store (number);
            learnCount.fetch_add (1, std::memory_order_release);
        }
        return;
    }

    if (controller)
    {
        // 0 marks a controller that never triggered; a time of 0 is stored as 1.
        const auto now = std::max<std::uint32_t> (clock.millisecondCounter(), 1);
        auto& last = lastCcTime[(size_t) number];
        const auto before = last.load (std::memory_order_relaxed);
        if (before != 0 && (std::uint32_t) (now - before) < controllerGuardMillis)
            return;
        last.store (now, std::memory_order_relaxed);
    }

    const float hit = std::max (level, minimumMidiLevel);
    for (auto& p : pads)
    {
        const int wanted = noteOn ? p.midiNote.load (std::memory_order_relaxed) : p.cc.load (std::memory_order_relaxed);
        if (wanted == number && p.sample.load (std::memory_order_acquire) != nullptr)
            p.trigger.store (hit, std::memory_order_release);
    }
}

} // namespace ondrel
