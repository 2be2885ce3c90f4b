/*
 * Mixes a pitch-shifted mono voice back into a stereo signal in place. Each chunk is folded to
 * mono and passed to the tracker, which fills the voice buffer, while the dry channels go through
 * a ring that delays them by the tracker's latency, so both line up in the mix. The two process
 * methods share the tracker, the ring and the scratch buffers. Their smoothing state belongs to
 * the caller, so reset() here does not clear it.
 */
#include "effects/framework/PitchShifter.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

PitchShifter::PitchShifter()
{
    // Gives the rings a real length from the start, as the index mask in delayDry needs a
    // non-empty ring.
    prepare (48000.0);
}

void PitchShifter::prepare (double rate)
{
    sampleRate = rate;
    tracker.prepare (rate);

    // Long enough for the widest detection range's latency plus a chunk and some margin.
    const int needed = (int) std::ceil (std::ceil (rate / 65.0) * 2.8) + 304;
    // The length must be a power of two for delayDry to wrap with a mask. At 48000 Hz, 739 x 2.8
    // rounds up to 2070, plus 304 makes 2374, and the ring gets 4096 samples.
    int length = 1024;
    while (length < needed)
        length *= 2;

    dryLeft.assign ((size_t) length, 0.0f);
    dryRight.assign ((size_t) length, 0.0f);
    reset();
}

void PitchShifter::reset() noexcept
{
    tracker.reset();
    std::fill (dryLeft.begin(), dryLeft.end(), 0.0f);
    std::fill (dryRight.begin(), dryRight.end(), 0.0f);
    dryWrite = 0;
}

void PitchShifter::delayDry (const float* left, const float* right, float* dryL, float* dryR, int n) noexcept
{
    const auto mask = (std::int64_t) dryLeft.size() - 1;
    const int delay = tracker.latencySamples();
    for (int i = 0; i < n; ++i)
    {
        dryLeft[(size_t) (dryWrite & mask)] = left[i];
        dryRight[(size_t) (dryWrite & mask)] = right[i];
        // dryWrite only grows between resets, and the mask wraps negative positions as well: at
        // write 0 with a delay of 100, a ring of 4096 reads slot 3996, still silent after a reset.
        // The delay must stay below the ring length.
        const auto readPos = (dryWrite - delay) & mask;
        dryL[i] = dryLeft[(size_t) readPos];
        dryR[i] = dryRight[(size_t) readPos];
        ++dryWrite;
    }
}

void PitchShifter::processVoiceChanger (float* left, float* right, int n, const PitchVoiceParams& params,
                                        VoiceChangerState& st) noexcept
{
    if (! st.primed)
    {
        st.smoothedMix = st.mix;
        st.smoothedGain = st.outputGain;
        st.primed = true;
    }

    // A block of 600 samples runs as 256, 256 and 88, which keeps each chunk within the scratch
    // buffers.
    for (int done = 0; done < n; done += chunkSize)
    {
        const int count = std::min (chunkSize, n - done);
        float* l = left + done;
        float* r = right + done;

        for (int i = 0; i < count; ++i)
            monoBuffer[(size_t) i] = (l[i] + r[i]) * 0.5f;

        tracker.analyseForVoiceChanger (monoBuffer.data(), count, voiceBuffer.data(), params,
                                        st.shiftSemitones, st.flatten);
        // The tracker and the dry ring must both take the chunk before the mix loop at the end
        // overwrites l and r.
        delayDry (l, r, dryBufferL.data(), dryBufferR.data(), count);

        float* voice = voiceBuffer.data();
        const float a = st.noiseAmount;

        if (a > 0.0f)
        {
            for (int i = 0; i < count; ++i)
            {
                const float level = (std::abs (dryBufferL[(size_t) i]) + std::abs (dryBufferR[(size_t) i])) * 0.5f;
                st.envelope += (level - st.envelope) * st.envelopeCoef;
                // Unsigned overflow wraps and is part of the generator. The shift drops the low
                // bits, which repeat soonest, and the remaining 24 bits scale to -1 up to just
                // below 1.
                st.noiseState = st.noiseState * 1664525u + 1013904223u;
                const float white = (float) (st.noiseState >> 8) * (1.0f / 8388608.0f) - 1.0f;
                const float noise = st.noiseFilter.processSample (white);
                // With a = 0.25, noise 0.5 and envelope 0.1 the noise part is 0.05, added to three
                // quarters of the voice; a = 1 replaces the voice entirely.
                voice[i] = noise * st.envelope * 4.0f * a + (1.0f - a) * voice[i];
            }
        }
        else
        {
            // The follower keeps running without noise, so noise switched on later starts at the
            // current level.
            for (int i = 0; i < count; ++i)
            {
                const float level = (std::abs (dryBufferL[(size_t) i]) + std::abs (dryBufferR[(size_t) i])) * 0.5f;
                st.envelope += (level - st.envelope) * st.envelopeCoef;
            }
        }

        // Only the voice is shaped, the dry signal stays as it was. Mode 1 limits the voice to
        // 0.45 and mode 2 to 0.8.
        if (st.characterMode == 1)
        {
            for (int i = 0; i < count; ++i)
                voice[i] = 0.45f * std::tanh (3.0f * voice[i]);
        }
        else if (st.characterMode == 2)
        {
            st.character[0].process (voice, count);
            st.character[1].process (voice, count);
            for (int i = 0; i < count; ++i)
                voice[i] = 0.8f * std::tanh (1.6f * voice[i]);
        }

        for (int i = 0; i < count; ++i)
        {
            // Each step closes 0.2 % of the gap, a time constant of about 500 samples or 10 ms at
            // 48 kHz, so mix and gain changes do not click. The gain acts on dry and voice alike.
            st.smoothedMix += (st.mix - st.smoothedMix) * 0.002f;
            st.smoothedGain += (st.outputGain - st.smoothedGain) * 0.002f;
            const float dl = dryBufferL[(size_t) i];
            const float dr = dryBufferR[(size_t) i];
            l[i] = (dl + st.smoothedMix * (voice[i] - dl)) * st.smoothedGain;
            r[i] = (dr + st.smoothedMix * (voice[i] - dr)) * st.smoothedGain;
        }
    }
}

void PitchShifter::processPitchCorrector (float* left, float* right, int n, const PitchVoiceParams& params,
                                          PitchFrameHandler& owner, PitchCorrectorState& st) noexcept
{
    if (! st.primed)
    {
        st.smoothedMix = st.mix;
        st.primed = true;
    }

    for (int done = 0; done < n; done += chunkSize)
    {
        const int count = std::min (chunkSize, n - done);
        float* l = left + done;
        float* r = right + done;

        for (int i = 0; i < count; ++i)
            monoBuffer[(size_t) i] = (l[i] + r[i]) * 0.5f;

        // `owner` is handed to the tracker for its analysis frames, in place of the fixed shift
        // and flatten values of the Voice Changer.
        tracker.analyseForPitchCorrector (monoBuffer.data(), count, voiceBuffer.data(), params, owner);
        delayDry (l, r, dryBufferL.data(), dryBufferR.data(), count);

        for (int i = 0; i < count; ++i)
        {
            st.smoothedMix += (st.mix - st.smoothedMix) * 0.002f;
            const float v = voiceBuffer[(size_t) i];
            const float dl = dryBufferL[(size_t) i];
            const float dr = dryBufferR[(size_t) i];
            // A mix of 0 leaves the delayed dry channels, and a mix of 1 puts the same mono voice
            // in both.
            l[i] = dl + st.smoothedMix * (v - dl);
            r[i] = dr + st.smoothedMix * (v - dr);
        }
    }
}

} // namespace ondrel
