#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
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
    EngineBuffer (const EngineBuffer&) = delete;
    EngineBuffer& operator= (const EngineBuffer&) = delete;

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
        stride = (length + 3) / 4 * 4;
        data.assign ((size_t) channels * (size_t) stride + 3, 0.0f);

        // Every channel starts on a 16-byte boundary, so vector sums can add from memory.
        const auto misalignment = reinterpret_cast<std::uintptr_t> (data.data()) & 15;
        base = data.data() + (misalignment == 0 ? 0 : (16 - misalignment) / sizeof (float));
        clear = true;
        written = 0;
    }

    int numChannels() const noexcept { return channels; }
    int numSamples() const noexcept { return length; }

    float* channel (int c) noexcept { return base + (size_t) c * (size_t) stride; }
    const float* channel (int c) const noexcept { return base + (size_t) c * (size_t) stride; }

    /** Marks the buffer not clear after samples [0, n) of its channels were written:
        clearIfNeeded then zeroes only as far as the writes went. */
    void markWritten (int n) noexcept
    {
        clear = false;
        written = std::max (written, std::min (n, length));
    }

    /** Unless already clear, zeroes every channel as far as it was written since the last
        clear (its whole length when that is not known), then marks it clear. */
    void clearIfNeeded() noexcept
    {
        if (! clear)
        {
            const int n = written > 0 ? written : length;

            for (int c = 0; c < channels; ++c)
                zeroChannel (c, n);
        }

        clear = true;
        written = 0;
    }

    /** Zeroes everything and marks the buffer clear. */
    void zeroAll() noexcept
    {
        if (! data.empty())
            std::memset (data.data(), 0, data.size() * sizeof (float));

        clear = true;
        written = 0;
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
        markWritten (n);

        for (int c = 0; c < 2; ++c)
        {
            if (source.clear)
                zeroChannel (c, n);
            else
                std::memcpy (channel (c), source.channel (c), sizeof (float) * (size_t) std::min (n, length));
        }
    }

    /** Exchanges the memory, size and flags of two buffers; allocates nothing (the audio
        thread hands a buffer prepared aside over this way). */
    void swapWith (EngineBuffer& other) noexcept
    {
        data.swap (other.data);
        std::swap (base, other.base);
        std::swap (channels, other.channels);
        std::swap (length, other.length);
        std::swap (stride, other.stride);
        std::swap (written, other.written);
        std::swap (clear, other.clear);
    }

    /** The clear flag: true while every sample is known to be zero. Setting it false
        directly (without markWritten) makes the next clear zero the whole length. */
    bool clear = true;

private:
    std::vector<float> data;
    float* base = nullptr;   ///< the first channel, on a 16-byte boundary within data
    int channels = 0, length = 0, stride = 0;
    int written = 0;   ///< samples written per channel since the last clear, when known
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

    /** The inner key inputs (left, right) of an insert run in pieces of a longer block. */
    static constexpr int maxPieceKeys = 32;
    std::array<const float*, 2 * maxPieceKeys> pieceKeys {};

    /** Sizes every buffer to n samples. Message thread. */
    void setBlockSize (int n)
    {
        keys.setSize (16, n);

        for (auto* b : { &keyScratch, &inputSum, &insertA, &insertB, &inputFade, &delayOut, &filterFade })
            b->setSize (2, n);
    }

    /** Exchanges every buffer with the other set's; allocates nothing. */
    void swapBuffers (WorkSet& other) noexcept
    {
        keys.swapWith (other.keys);
        keyScratch.swapWith (other.keyScratch);
        inputSum.swapWith (other.inputSum);
        insertA.swapWith (other.insertA);
        insertB.swapWith (other.insertB);
        inputFade.swapWith (other.inputFade);
        delayOut.swapWith (other.delayOut);
        filterFade.swapWith (other.filterFade);
    }
};

} // namespace ondrel
