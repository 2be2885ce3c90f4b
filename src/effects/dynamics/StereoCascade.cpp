/*
 * Runs a chain of second-order filter sections over a stereo block in place, keeping each
 * section's state in the buffers its stage points to. The plain loop finishes one section over the
 * whole block before starting the next. The SSE path instead advances all sections together, each
 * one sample behind the section before it, with two sections and both channels in one vector.
 * runStereoCascade chooses between them, and kernelFor picks a kernel built for the exact number
 * of sections.
 */
#include "effects/dynamics/StereoCascade.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #include <iterator>
 #define ONDREL_CASCADE_SSE 1
#endif

namespace ondrel
{

namespace
{
    // Transposed direct form II with the feedback terms subtracted. The state is held in locals
    // during the loop and written back at the end, so the next block continues where this one
    // stopped.
    inline void runSection (float c0, float c1, float c2, float d1, float d2, float* z, float* x, int n) noexcept
    {
        float s1 = z[0], s2 = z[1];

        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float y = c0 * in + s1;
            s1 = c1 * in - d1 * y + s2;
            s2 = c2 * in - d2 * y;
            x[i] = y;
        }

        z[0] = s1;
        z[1] = s2;
    }

#if ONDREL_CASCADE_SSE
 #if defined(__GNUC__)
  // Forced inlining compiles the shared body inside each caller, so it takes on that caller's
  // instruction set; a separate function would keep the file's default target.
  #define ONDREL_CASCADE_INLINE inline __attribute__ ((always_inline))
  #define ONDREL_CASCADE_AVX 1
 #else
  #define ONDREL_CASCADE_INLINE inline
 #endif

    //==============================================================================
    // Lanes of vector v: {position 2v left, 2v right, 2v + 1 left, 2v + 1 right}. At step t
    // position p works on sample t - p, taking what position p - 1 gave at step t - 1. The
    // first and last steps of a block run masked: a position outside its samples keeps
    // its state.
    template <int V>
    struct Wavefront
    {
        __m128 b0[V], b1[V], b2[V], a1[V], a2[V], position[V];
        __m128 z1[V], z2[V], y[V];

        template <bool masked>
        ONDREL_CASCADE_INLINE void step (__m128 in, __m128 tNow, __m128 tMinusN) noexcept
        {
            __m128 x[V];
            // Lanes 0 and 1 take the new input, lanes 2 and 3 what position 0 gave at the previous
            // step. All of x is built before the loop below overwrites y.
            x[0] = _mm_shuffle_ps (in, y[0], _MM_SHUFFLE (1, 0, 1, 0));

#pragma GCC unroll 8
            for (int v = 1; v < V; ++v)
                x[v] = _mm_shuffle_ps (y[v - 1], y[v], _MM_SHUFFLE (1, 0, 3, 2));

#pragma GCC unroll 8
            for (int v = 0; v < V; ++v)
            {
                // The same operations, in the same order, as runSection.
                const __m128 out = _mm_add_ps (_mm_mul_ps (b0[v], x[v]), z1[v]);
                // Subtracting before adding z2 matches the scalar loop's rounding; regrouping the
                // terms could change the last bits.
                const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1[v], x[v]), _mm_mul_ps (a1[v], out)), z2[v]);
                const __m128 n2 = _mm_sub_ps (_mm_mul_ps (b2[v], x[v]), _mm_mul_ps (a2[v], out));

                if constexpr (masked)
                {
                    // True while 0 <= t - p < n. With n = 2, position 1 is live at steps 1 and 2
                    // only.
                    const __m128 live = _mm_and_ps (_mm_cmple_ps (position[v], tNow), _mm_cmpgt_ps (position[v], tMinusN));
                    z1[v] = _mm_or_ps (_mm_and_ps (live, n1), _mm_andnot_ps (live, z1[v]));
                    z2[v] = _mm_or_ps (_mm_and_ps (live, n2), _mm_andnot_ps (live, z2[v]));
                }
                else
                {
                    z1[v] = n1;
                    z2[v] = n2;
                }

                // Needs no mask: the next position reads this output one step later for the same
                // sample index, so an output from outside the block meets a position that is not
                // live either.
                y[v] = out;
            }
        }

        /** The last section's output for sample i: lanes 0 and 1 of the last vector for an
            odd count of sections, else lanes 2 and 3. */
        template <bool oddCount>
        ONDREL_CASCADE_INLINE void emit (float* left, float* right, int i) const noexcept
        {
            const __m128 last = oddCount ? y[V - 1] : _mm_movehl_ps (y[V - 1], y[V - 1]);
            left[i] = _mm_cvtss_f32 (last);
            right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (last, last, _MM_SHUFFLE (1, 1, 1, 1)));
        }
    };

    template <int V, bool oddCount>
    ONDREL_CASCADE_INLINE void wavefront (const CascadeStage* stages, int count, float* left, float* right, int n) noexcept
    {
        alignas (16) float lanes[7][V][4];   // b0, b1, b2, a1, a2, z1, z2
        static const float spare[2] = { 0.0f, 0.0f };
        const CascadeStage idle;

        for (int p = 0; p < 2 * V; ++p)
        {
            // An odd count leaves the last position idle: a pass-through whose output is unused.
            const auto& s = p < count ? stages[p] : idle;
            const float* zL = p < count ? s.zLeft : spare;
            const float* zR = p < count ? s.zRight : spare;
            const int v = p / 2, lane = (p % 2) * 2;
            // Both channels share the coefficients, but each has its own state.
            const float values[7][2] = { { s.b0, s.b0 }, { s.b1, s.b1 }, { s.b2, s.b2 }, { s.a1, s.a1 },
                                         { s.a2, s.a2 }, { zL[0], zR[0] }, { zL[1], zR[1] } };

            for (int k = 0; k < 7; ++k)
            {
                lanes[k][v][lane] = values[k][0];
                lanes[k][v][lane + 1] = values[k][1];
            }
        }

        Wavefront<V> w;

        for (int v = 0; v < V; ++v)
        {
            w.b0[v] = _mm_load_ps (lanes[0][v]);
            w.b1[v] = _mm_load_ps (lanes[1][v]);
            w.b2[v] = _mm_load_ps (lanes[2][v]);
            w.a1[v] = _mm_load_ps (lanes[3][v]);
            w.a2[v] = _mm_load_ps (lanes[4][v]);
            w.z1[v] = _mm_load_ps (lanes[5][v]);
            w.z2[v] = _mm_load_ps (lanes[6][v]);
            w.y[v] = _mm_setzero_ps();
            w.position[v] = _mm_setr_ps ((float) (2 * v), (float) (2 * v), (float) (2 * v + 1), (float) (2 * v + 1));
        }

        // The last sample enters at step n - 1 and needs count - 1 more steps to leave the last
        // section. For n = 64 and count = 4 that is 67 steps: 3 masked, 61 full and 3 masked.
        const int total = n + count - 1;
        const int latency = count - 1;
        const __m128 minusN = _mm_set1_ps ((float) -n);
        int t = 0;

        // Fills the chain; nothing is emitted yet because sample 0 has not reached the last
        // section. When the block is shorter than the chain, zeros stand in for input past its
        // end.
        for (; t < latency && t < total; ++t)
        {
            const __m128 in = t < n ? _mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t)) : _mm_setzero_ps();
            const __m128 now = _mm_set1_ps ((float) t);
            w.template step<true> (in, now, _mm_add_ps (now, minusN));
        }

        for (; t < n; ++t)
        {
            // Every real section is inside the block here, so no mask is needed and the time
            // arguments go unused. Input t is read before output t - latency is written, which
            // makes working in place possible.
            w.template step<false> (_mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t)),
                                    _mm_setzero_ps(), _mm_setzero_ps());
            w.template emit<oddCount> (left, right, t - latency);
        }

        // Drains the chain. The mask freezes each section once its last sample has passed, so the
        // zeros fed in never reach the saved state.
        for (; t < total; ++t)
        {
            const __m128 now = _mm_set1_ps ((float) t);
            w.template step<true> (_mm_setzero_ps(), now, _mm_add_ps (now, minusN));
            w.template emit<oddCount> (left, right, t - latency);
        }

        for (int v = 0; v < V; ++v)
        {
            _mm_store_ps (lanes[5][v], w.z1[v]);
            _mm_store_ps (lanes[6][v], w.z2[v]);
        }

        // Stops at count, so the idle position of an odd chain is not written back.
        for (int p = 0; p < count; ++p)
        {
            const int v = p / 2, lane = (p % 2) * 2;
            stages[p].zLeft[0] = lanes[5][v][lane];
            stages[p].zRight[0] = lanes[5][v][lane + 1];
            stages[p].zLeft[1] = lanes[6][v][lane];
            stages[p].zRight[1] = lanes[6][v][lane + 1];
        }
    }

    using Kernel = void (*) (const CascadeStage*, int, float*, float*, int) noexcept;

    template <int V, bool oddCount>
    void wavefrontSse2 (const CascadeStage* stages, int count, float* left, float* right, int n) noexcept
    {
        wavefront<V, oddCount> (stages, count, left, right, n);
    }

   #if ONDREL_CASCADE_AVX
    // The same instructions in their three-operand (VEX) form, which saves the register
    // copies of the two-operand form: the same arithmetic, so the same bits.
    template <int V, bool oddCount>
    __attribute__ ((target ("avx"))) void wavefrontAvx (const CascadeStage* stages, int count, float* left, float* right, int n) noexcept
    {
        wavefront<V, oddCount> (stages, count, left, right, n);
    }

    // Evaluated once during static initialisation. A call made before that sees false and takes
    // the SSE2 kernel.
    const bool cpuHasAvx = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
   #endif

    /** The kernel for a count of 1..maxCascadeStages sections. */
    template <int... counts>
    struct KernelTable
    {
        // Entry count - 1 holds the kernel for count sections: 5 sections use three vectors with
        // the odd flag set, 6 use three without it.
        static constexpr Kernel sse2[] = { &wavefrontSse2<(counts + 1) / 2, (counts % 2) == 1>... };
       #if ONDREL_CASCADE_AVX
        static constexpr Kernel avx[] = { &wavefrontAvx<(counts + 1) / 2, (counts % 2) == 1>... };
       #endif
    };

    using Kernels = KernelTable<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>;
    static_assert (std::size (Kernels::sse2) == maxCascadeStages);

    // count must lie in 1..maxCascadeStages, since it indexes the table unchecked; the caller
    // ensures this.
    Kernel kernelFor (int count, CascadeLoop loop) noexcept
    {
       #if ONDREL_CASCADE_AVX
        if (cpuHasAvx && loop == CascadeLoop::best)
            return Kernels::avx[count - 1];
       #endif
        return Kernels::sse2[count - 1];
    }
#endif
}

//==============================================================================
void runStereoCascade (const CascadeStage* stages, int count, float* left, float* right, int numSamples,
                       CascadeLoop loop) noexcept
{
    // An empty chain leaves the audio as it is, and the kernels can rely on at least one section
    // and one sample.
    if (count <= 0 || numSamples <= 0 || left == nullptr || right == nullptr)
        return;

#if ONDREL_CASCADE_SSE
    if (count <= maxCascadeStages && loop != CascadeLoop::plain)
    {
        kernelFor (count, loop) (stages, count, left, right, numSamples);
        return;
    }
#endif

    // Also handles chains longer than the kernel table. Section order matters because each one
    // reads the buffer the previous one has rewritten.
    for (int p = 0; p < count; ++p)
    {
        const auto& s = stages[p];
        runSection (s.b0, s.b1, s.b2, s.a1, s.a2, s.zLeft, left, numSamples);
        runSection (s.b0, s.b1, s.b2, s.a1, s.a2, s.zRight, right, numSamples);
    }
}

} // namespace ondrel
