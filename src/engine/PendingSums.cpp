/*
 * Runs the sums and producers that have been queued for the two sides, using as few passes over
 * the samples as the order of the lists allows. A flush takes the left side and then the right; on
 * each, a pending producer goes first, together with the leading sums that read its output, and
 * the rest follow in runs that share a source. Run lengths, optional inputs and alignment become
 * template arguments, so those choices are made once per pass. No sum stores its length, so
 * everything pending at a flush is run over the n given there.
 */
#include "engine/PendingSums.h"

#include "engine/EngineDsp.h"
#include "engine/EngineKernels.h"

namespace ondrel
{

namespace
{

using namespace engineKernels;
using Sum = PendingSums::Sum;
using Producer = PendingSums::Producer;

// The switches in runSums have cases up to this length. With a larger value, a run of 7 would make
// 6 sums and still advance by 7, losing one.
constexpr int longestRun = 6;

// ORs the destination addresses, so one misaligned buffer fails the test: addresses ending in 0x10
// and 0x28 give 0x38, whose low four bits are 8. The list must hold at least one sum, as this fold
// has no value for an empty pack.
template <std::size_t... k>
ONDREL_KERNEL bool allAligned (std::index_sequence<k...>, const Sum* list) noexcept
{
    return ((reinterpret_cast<std::uintptr_t> (list[k].d) | ...) & 15) == 0;
}

// With SSE the compiler adds from memory only when it knows the destinations are aligned;
// AVX adds from any address, so the wide code has no aligned variant.
template <int W, int K, bool aligned>
ONDREL_KERNEL float produceWith (const Producer& p, const Sum* list, int n) noexcept
{
    const auto seq = std::make_index_sequence<K>{};

    if (p.y != nullptr)
        return p.gains != nullptr ? produceAndSum<W, true, true, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n)
                                  : produceAndSum<W, true, false, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n);

    return p.gains != nullptr ? produceAndSum<W, false, true, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n)
                              : produceAndSum<W, false, false, aligned> (seq, p.out, p.x, p.y, p.a, p.b, p.gains, list, n);
}

template <int W, int K>
ONDREL_KERNEL float produce (const Producer& p, const Sum* list, int n) noexcept
{
    if constexpr (K == 0)
        return panWithPeak<W> (p.out, p.x, p.y, p.a, p.b, p.gains, n);
    else if constexpr (W == 4)
        return allAligned (std::make_index_sequence<K>{}, list) ? produceWith<W, K, true> (p, list, n)
                                                                : produceWith<W, K, false> (p, list, n);
    else
        return produceWith<W, K, false> (p, list, n);
}

template <int W, int K>
ONDREL_KERNEL void sumRun (const Sum* list, int n) noexcept
{
    const auto seq = std::make_index_sequence<K>{};
    bool ramp = false;

    // One ramp puts the whole run on the ramp variant; a constant gain there is just a ramp with
    // step 0.
    for (int k = 0; k < K; ++k)
        ramp = ramp || list[k].g0 != list[k].g1;

    if (ramp)
        sumFromOneSource<W, true, false> (seq, list, n);
    else if (W == 4 && allAligned (seq, list))
        sumFromOneSource<W, false, true> (seq, list, n);
    else
        sumFromOneSource<W, false, false> (seq, list, n);
}

// One side: the producer with the sums at the head of the list that follow from it, then
// runs of up to six consecutive sums from one source.
template <int W>
ONDREL_KERNEL float runSums (Producer& p, const Sum* list, int count, int leading, int n) noexcept
{
    float peak = 0.0f;
    int i = 0;

    if (p.out != nullptr)
    {
        // Leading sums beyond six are left to the loop below, which reads the finished output: of
        // 8, six are made here and two there.
        const int k = std::min (leading, longestRun);

        switch (k)
        {
            case 0:  peak = produce<W, 0> (p, list, n); break;
            case 1:  peak = produce<W, 1> (p, list, n); break;
            case 2:  peak = produce<W, 2> (p, list, n); break;
            case 3:  peak = produce<W, 3> (p, list, n); break;
            case 4:  peak = produce<W, 4> (p, list, n); break;
            case 5:  peak = produce<W, 5> (p, list, n); break;
            default: peak = produce<W, 6> (p, list, n); break;
        }

        p.out = nullptr;
        i = k;
    }

    while (i < count)
    {
        const float* s = list[i].s;
        int k = 1;

        // Only neighbours are joined, never reordered: sources A A B A make runs of 2, 1 and 1.
        while (k < longestRun && i + k < count && list[i + k].s == s)
            ++k;

        switch (k)
        {
            case 1:  sumRun<W, 1> (list + i, n); break;
            case 2:  sumRun<W, 2> (list + i, n); break;
            case 3:  sumRun<W, 3> (list + i, n); break;
            case 4:  sumRun<W, 4> (list + i, n); break;
            case 5:  sumRun<W, 5> (list + i, n); break;
            default: sumRun<W, 6> (list + i, n); break;
        }

        i += k;
    }

    return peak;
}

float runSumsNarrow (Producer& p, const Sum* list, int count, int leading, int n) noexcept
{
    return runSums<4> (p, list, count, leading, n);
}

#if ONDREL_ENGINE_AVX
ONDREL_AVX_FUNCTION float runSumsWide (Producer& p, const Sum* list, int count, int leading, int n) noexcept
{
    return runSums<8> (p, list, count, leading, n);
}
#endif

} // namespace

void PendingSums::addMono (float* d, const float* l, const float* r, float gain, int n) noexcept
{
    if (d == nullptr)
        return;

    // What is pending for the right side may go to this output too: it runs first.
    flush (n);
    add (left, d, l, gain, gain, n);
    add (left, d, r, gain, gain, n);
}

void PendingSums::flush (int n) noexcept
{
    // With n of 0 or less, whatever is pending is dropped without being run.
    if (n > 0)
    {
        runSide (left, n);
        runSide (right, n);
    }

    counts = { 0, 0 };
    leading = { 0, 0 };
    producers[0].out = producers[1].out = nullptr;
}

void PendingSums::runSide (int side, int n) noexcept
{
    const auto k = (std::size_t) side;

    // A producer with no sums must still run, since its output and peak are needed.
    if (counts[k] == 0 && producers[k].out == nullptr)
        return;

   #if ONDREL_ENGINE_AVX
    const float peak = engineDsp::wideVectors() ? runSumsWide (producers[k], lists[k].data(), counts[k], leading[k], n)
                                                : runSumsNarrow (producers[k], lists[k].data(), counts[k], leading[k], n);
   #else
    const float peak = runSumsNarrow (producers[k], lists[k].data(), counts[k], leading[k], n);
   #endif

    // Several flushes may come between two calls of takePeak, so the larger peak stays; a run
    // without a producer returns 0 and changes nothing.
    peaks[k] = std::max (peaks[k], peak);
}

} // namespace ondrel
