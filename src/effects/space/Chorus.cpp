/*
 * Thickens a stereo signal by mixing it with up to four delayed copies whose delays are swept by
 * one sine oscillator. For each sample process() glides the controls, writes input plus feedback
 * into both lines, sums the voices read from them, then filters and mixes the sum. The high-cut
 * output also becomes the next sample's feedback. prepare() must run first, since it sizes the
 * lines and sets the mask that every index relies on.
 */
#include "effects/space/Chorus.h"

#include "effects/space/CubicInterpolation.h"
#include "effects/space/MixGains.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef chorusParams[] = {
        { "Rate", 0.05f, 10.0f, 0.6f, "Hz", 1.0f, 2, "MODULATION", 0.0f },
        { "Depth", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "MODULATION", 0.0f },
        { "Voices", 1.0f, 4.0f, 3.0f, "", 0.0f, 0, "MODULATION", 1.0f },
        { "Delay", 3.0f, 40.0f, 14.0f, "ms", 14.0f, 1, "DELAY", 0.1f },
        { "Feedback", 0.0f, 60.0f, 0.0f, "%", 0.0f, 0, "DELAY", 0.0f },
        { "Spread", 0.0f, 100.0f, 100.0f, "%", 0.0f, 0, "STEREO", 0.0f },
        { "Hi Cut", 1000.0f, 20000.0f, 14000.0f, "Hz", 8000.0f, 0, "TONE", 0.0f },
        { "Mix", 0.0f, 100.0f, 50.0f, "%", 0.0f, 0, "OUTPUT", 0.0f },
    };
    static_assert (std::size (chorusParams) == Chorus::numChorusParams);

    // A share per sample, so a glide lasts a fixed number of samples whatever the rate: about 500
    // samples for 63% of the way, some 10 ms at 48000 Hz.
    constexpr float glide = 0.002f;
    constexpr float twoPi = 6.2831855f;
    constexpr int maxVoices = 4;

    // Reads a power-of-two line at a fractional position, at most one line length before
    // index 0, with the Catmull-Rom cubic. Every index is masked; moving the position up by
    // the length first makes it positive, so truncation is the floor.
    inline float maskedCubicRead (const float* line, int mask, float position) noexcept
    {
        const float positive = position + (float) (mask + 1);
        const int i = (int) positive;
        const float t = positive - (float) i;
        return catmullRom (line[(i - 1) & mask], line[i & mask], line[(i + 1) & mask], line[(i + 2) & mask], t);
    }
}

//==============================================================================
Chorus::Chorus()
    : BuiltInInsertEffect (chorusParams)
{
    initParamValues();
}

int Chorus::lineLengthFor (double r) noexcept
{
    // The longest delay is 40 ms plus 6 ms of sweep, and the rest is margin. At 48000 Hz this
    // needs about 2512 samples, which doubling from 256 turns into 4096.
    const double needed = std::ceil (0.052 * r) + 16.0;
    int length = 256;

    while (length < needed)
        length *= 2;

    return length;
}

void Chorus::prepare (double newRate, int)
{
    sampleRate = newRate;
    const int length = lineLengthFor (newRate);
    // Masking with length - 1 wraps an index only because the length is a power of two.
    indexMask = length - 1;

    for (auto& line : lines)
        line.assign ((size_t) length, 0.0f);

    reset();
    // reset() leaves these two as they are, so they are set here to start at the controls' values
    // rather than glide towards them.
    smoothedDelayMs = param (delay);
    smoothedDepth = param (depth);
}

void Chorus::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writeIndex = 0;
    lfoPhase = 0.0f;
    std::fill (std::begin (feedbackState), std::end (feedbackState), 0.0f);
    std::fill (std::begin (highCutState), std::end (highCutState), 0.0f);
    std::fill (std::begin (voiceGains), std::end (voiceGains), 0.0f);
    normalisingGain = 1.0f;
}

void Chorus::process (float* left, float* right, int numSamples) noexcept
{
    // Without lines there is nothing to read or write, so the audio passes through unchanged.
    if (lines[0].empty())
        return;

    const int activeVoices = std::clamp ((int) std::lround (param (voices)), 1, maxVoices);
    const float fb = param (feedback) * 0.01f;
    const float s = param (spread) * 0.01f;
    const auto gains = MixGains::equalPower (param (mix));
    const auto r = (float) sampleRate;
    // The one-pole coefficient of the high cut: 14000 Hz at a rate of 48000 gives 1 - exp
    // (-1.833), about 0.84.
    const float h = 1.0f - std::exp (-twoPi * param (hiCut) / r);
    const float increment = param (rate) / r;
    const float samplesPerMs = r * 0.001f;
    const float targetDelay = param (delay);
    const float targetDepth = param (depth);

    float* channels[2] = { left, right };
    float* line[2] = { lines[0].data(), lines[1].data() };
    const int mask = indexMask;

    // The state lives in locals for the block: the audio buffers could alias the members.
    int w = writeIndex;
    float phase = lfoPhase;
    float delayMs = smoothedDelayMs, depthPercent = smoothedDepth, norm = normalisingGain;
    float g[maxVoices] = { voiceGains[0], voiceGains[1], voiceGains[2], voiceGains[3] };
    float fbState[2] = { feedbackState[0], feedbackState[1] };
    float hcState[2] = { highCutState[0], highCutState[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        delayMs += (targetDelay - delayMs) * glide;
        depthPercent += (targetDepth - depthPercent) * glide;
        // The excursion never reaches the write point: at most the delay less 1 ms.
        const float excursion = std::min (delayMs - 1.0f, depthPercent * 0.01f * 6.0f);

        float sumOfGains = 0.0f;

        for (int j = 0; j < maxVoices; ++j)
        {
            // All four gains glide, including those of voices switched off, so a change of count
            // fades voices in and out.
            g[j] += ((j < activeVoices ? 1.0f : 0.0f) - g[j]) * glide;
            sumOfGains += g[j];
        }

        // The gliding total re-spaces the voice phases smoothly when the count changes.
        const float total = std::max (sumOfGains, 1.0f);
        // Three full voices sit a third of a cycle apart. The floor of 1 on the total keeps the
        // spacing from growing past a whole cycle while the gains are still near zero after a
        // reset.
        const float spacing = 1.0f / total;
        // The level follows 1 / sqrt (total), so four full voices are summed at 0.5 and the
        // loudness stays roughly even.
        norm += (std::sqrt (spacing) - norm) * glide;

        for (int c = 0; c < 2; ++c)
        {
            line[c][w] = channels[c][i] + fb * fbState[c];

            // At full spread the right channel's voices fall halfway between the left's: a sixth
            // of a cycle later with three voices.
            const float channelOffset = c == 0 ? 0.0f : s * 0.5f * spacing;
            float sum = 0.0f;

            for (int j = 0; j < maxVoices; ++j)
            {
                // A fading gain only creeps towards zero, so a voice this quiet is dropped to save
                // its sine and its read.
                if (g[j] < 0.0005f)
                    continue;

                // p lies within 0..4, so truncation is the floor.
                const float p = (float) j * spacing + channelOffset + phase;
                const float sweep = std::sin (twoPi * (p - (float) (int) p));
                // Goes negative soon after the write index wraps: index 10 with a delay of 672
                // samples gives -662, which the masked read turns into 3434 in a line of 4096.
                const float position = (float) w - (sweep * excursion + delayMs) * samplesPerMs;
                sum += maskedCubicRead (line[c], mask, position) * g[j];
            }

            hcState[c] += (sum * norm - hcState[c]) * h;
            // Only the copy that is fed back is limited; the output below uses the unclamped
            // state.
            fbState[c] = std::clamp (hcState[c], -2.0f, 2.0f);
        }

        left[i] = gains.dry * left[i] + gains.wet * hcState[0];
        right[i] = gains.dry * right[i] + gains.wet * hcState[1];

        w = (w + 1) & mask;
        phase += increment;
        phase -= std::floor (phase);
    }

    writeIndex = w;
    lfoPhase = phase;
    smoothedDelayMs = delayMs;
    smoothedDepth = depthPercent;
    normalisingGain = norm;
    std::copy (std::begin (g), std::end (g), voiceGains);
    std::copy (std::begin (fbState), std::end (fbState), feedbackState);
    std::copy (std::begin (hcState), std::end (hcState), highCutState);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeChorus()
{
    return std::make_unique<Chorus>();
}

} // namespace ondrel
