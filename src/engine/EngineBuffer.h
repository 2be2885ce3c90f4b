#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    A block buffer of the engine: a number of channels of equal length in one piece of
    memory, with one clear flag. Sized on the message thread (device start, channel
    registration); the audio thread only reads and writes samples and the flag.
*/
class EngineBuffer
{
public:
    EngineBuffer() = default;

    /** Re-allocates only when the channel count or length differ; fresh memory is zero
        and the buffer counts as clear. Message thread. */
    void setSize (int numChannels, int numSamples)
    {
        numChannels = std::max (numChannels, 0);
        numSamples = std::max (numSamples, 0);

        if (numChannels == channels && numSamples == length)
            return;

        channels = numChannels;
        length = numSamples;
        data.assign ((size_t) channels * (size_t) length, 0.0f);
        clear = true;
    }

    int numChannels() const noexcept { return channels; }
    int numSamples() const noexcept { return length; }

    float* channel (int c) noexcept { return data.data() + (size_t) c * (size_t) length; }
    const float* channel (int c) const noexcept { return data.data() + (size_t) c * (size_t) length; }

    /** Zeroes every channel over its whole length unless already clear, then marks it clear. */
    void clearIfNeeded() noexcept
    {
        if (! clear)
            zeroAll();

        clear = true;
    }

    /** Zeroes everything and marks the buffer clear. */
    void zeroAll() noexcept
    {
        if (! data.empty())
            std::memset (data.data(), 0, data.size() * sizeof (float));

        clear = true;
    }

    /** Zeroes samples [0, n) of channel c (the flag is left alone). */
    void zeroChannel (int c, int n) noexcept
    {
        std::memset (channel (c), 0, (size_t) std::min (n, length) * sizeof (float));
    }

    /** Makes samples [0, n) of the first two channels a copy of the source's (zeroes when the
        source is clear) and marks this buffer not clear. */
    void loadStereoFrom (const EngineBuffer& source, int n) noexcept
    {
        clear = false;

        for (int c = 0; c < 2; ++c)
        {
            if (source.clear)
                zeroChannel (c, n);
            else
                std::memcpy (channel (c), source.channel (c), sizeof (float) * (size_t) std::min (n, length));
        }
    }

    /** The clear flag: true while every sample is known to be zero. */
    bool clear = true;

private:
    std::vector<float> data;
    int channels = 0, length = 0;
};

//==============================================================================
/**
    One lane's scratch buffers for stage A, sized to the prepared block: a 16-channel
    key buffer (eight stereo key pairs for an insert's inner key inputs) and seven stereo
    buffers.
*/
struct WorkSet
{
    EngineBuffer keys;          ///< 16 channels
    EngineBuffer keyScratch;    ///< the main side-chain key
    EngineBuffer inputSum;
    EngineBuffer insertA;
    EngineBuffer insertB;
    EngineBuffer inputFade;
    EngineBuffer delayOut;
    EngineBuffer filterFade;

    /** Sizes every buffer to n samples. Message thread. */
    void setBlockSize (int n)
    {
        keys.setSize (16, n);

        for (auto* b : { &keyScratch, &inputSum, &insertA, &insertB, &inputFade, &delayOut, &filterFade })
            b->setSize (2, n);
    }
};

} // namespace ondrel
