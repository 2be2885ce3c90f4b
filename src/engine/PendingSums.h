#pragma once

#include <array>
#include <cstddef>

namespace ondrel
{

//==============================================================================
/**
    The sums that one channel's stage B makes into shared buffers (sends into buses and
    device outputs, its outputs into Masters, Groups, buses and device outputs), held
    until `flush` so that consecutive sums from one source run as one pass over it, and
    the pass that makes the channel's post-fader signal also makes the sums that follow
    from it.

    Each sum is d[i] += s[i] × (g0 + i × (g1 − g0) / n), exactly as addWithGain does
    it. Sums into a left-side buffer (left bus channels, even device channels) are kept
    apart from sums into right-side ones and run first; each list keeps its order, so
    every destination receives its sums in the order they were made. Only a mono device
    output takes both sides: `addMono` first runs what is pending and then keeps both of
    its sums on the left list, so that order still holds.

    Sources must not change and destinations must not be read between making a sum and
    the flush; a produced signal must not be read before the flush. Audio thread; no
    allocation.
*/
class PendingSums
{
public:
    enum Side { left = 0, right = 1 };

    /** A pending producer: out = (x × a + y × b) × gains[i] (y and gains optional). */
    struct Producer
    {
        float* out = nullptr;
        const float* x = nullptr;
        const float* y = nullptr;
        float a = 0.0f, b = 0.0f;
        const float* gains = nullptr;
    };

    /** One sum: d[i] += s[i] × (g0 + i × (g1 − g0) / n). */
    struct Sum
    {
        float* d;
        const float* s;
        float g0, g1;
    };

    /** Keeps d += s × gain ramp (g0 to g1 over n samples) on the list of its side; a full
        list is run first. Null buffers are ignored. */
    void add (Side side, float* d, const float* s, float g0, float g1, int n) noexcept
    {
        if (counts[(std::size_t) side] == capacity)
            flush (n);

        push ((std::size_t) side, d, s, g0, g1);
    }

    /** add (left, dl, sl, ...) and add (right, dr, sr, ...) in one. */
    void addPair (float* dl, float* dr, const float* sl, const float* sr, float g0, float g1, int n) noexcept
    {
        if (counts[0] == capacity || counts[1] == capacity)
            flush (n);

        push (0, dl, sl, g0, g1);
        push (1, dr, sr, g0, g1);
    }

    /** d += l × gain, then d += r × gain, after everything made before. */
    void addMono (float* d, const float* l, const float* r, float gain, int n) noexcept;

    /** Makes out = x × a + y × b (without y: x × a), times gains[i] per sample when gains
        is not null, in the flush: before the sums of its side, together with those that
        follow from it. Its peak is then kept for takePeak. */
    void produce (Side side, float* out, const float* x, const float* y, float a, float b,
                  const float* gains) noexcept
    {
        producers[(std::size_t) side] = { out, x, y, a, b, gains };
        leading[(std::size_t) side] = 0;
    }

    /** Runs the producers and every pending sum over n samples: the left side, then the
        right one. */
    void flush (int n) noexcept;

    /** The largest |sample| the last producer of a side made since the last call; 0 when
        none ran. */
    float takePeak (Side side) noexcept
    {
        const float p = peaks[(std::size_t) side];
        peaks[(std::size_t) side] = 0.0f;
        return p;
    }

    bool isEmpty() const noexcept { return counts[0] == 0 && counts[1] == 0; }

    static constexpr int capacity = 24;

private:

    void runSide (int side, int n) noexcept;

    void push (std::size_t k, float* d, const float* s, float g0, float g1) noexcept
    {
        if (d == nullptr || s == nullptr)
            return;

        // Sums at the head of the list that follow from the pending producer at a constant
        // gain are made in the producer's pass (out is null while none is pending).
        if (leading[k] == counts[k] && s == producers[k].out && g0 == g1)
            ++leading[k];

        lists[k][(std::size_t) counts[k]++] = { d, s, g0, g1 };
    }

    std::array<std::array<Sum, capacity>, 2> lists {};
    std::array<int, 2> counts { 0, 0 };
    std::array<int, 2> leading { 0, 0 };   ///< sums at the head that the producer's pass makes
    std::array<Producer, 2> producers {};   ///< out is null while none is pending
    std::array<float, 2> peaks { 0.0f, 0.0f };
};

} // namespace ondrel
