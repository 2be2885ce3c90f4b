#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel
{

//==============================================================================
/**
    A delay line as a ring: writing stores at the write position and advances it,
    wrapping to 0 at the length. The value at the position before a write is the one
    written a full length earlier; behind (n) is the value written n - 1 samples before
    the newest.

    setLength allocates (message thread); everything else is for the audio thread.
*/
class RingLine
{
public:
    RingLine() = default;

    /** Resizes to n samples (at least 1), zero-filled, position 0. Allocates. */
    void setLength (int n);

    /** Zeroes the contents and puts the position back to 0. */
    void clear() noexcept;

    /** Zeroes the contents; the position stays. */
    void clearContents() noexcept;

    /** The length in samples (0 until setLength). */
    int length() const noexcept { return size; }

    /** The write position, 0 .. length - 1. */
    int position() const noexcept { return pos; }

    /** The value at the write position: the sample written one full length ago. */
    float current() const noexcept { return data[(size_t) pos]; }

    /** The value n samples behind the write position (1 = the newest, length = current()),
        for n in 1 .. length. */
    float behind (int n) const noexcept
    {
        int i = pos - n;
        if (i < 0)
            i += size;
        return data[(size_t) i];
    }

    /** Stores x at the write position and advances it. */
    void write (float x) noexcept
    {
        data[(size_t) pos] = x;
        if (++pos == size)
            pos = 0;
    }

private:
    std::vector<float> data;
    int size = 0;
    int pos = 0;

    JUCE_LEAK_DETECTOR (RingLine)
};

} // namespace ondrel
