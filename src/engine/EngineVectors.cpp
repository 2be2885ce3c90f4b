/*
 * Chooses between a four-lane and an eight-lane build of the same sample kernels at run time. The
 * processor is asked once during static initialisation, and the answer limits what
 * allowWideVectors can switch on. Each public function tests wideVectors() on entry and passes its
 * arguments unchanged to one of the two builds. Without ONDREL_ENGINE_AVX only the four-lane path
 * is compiled.
 */
#include "engine/EngineDsp.h"

#include "engine/EngineKernels.h"

#include <atomic>

namespace ondrel::engineDsp
{

namespace
{
    bool processorHasAvx() noexcept
    {
       #if ONDREL_ENGINE_AVX
        __builtin_cpu_init();   // this runs from a static initialiser
        return __builtin_cpu_supports ("avx");
       #else
        return false;
       #endif
    }

    // Has to stay above wideVectorsInUse, whose initialiser reads it: dynamic initialisation
    // within one source file follows the order of definition.
    const bool hasAvx = processorHasAvx();

   #if ONDREL_ENGINE_AVX
    // The eight-lane kernels are instantiated only inside these wrappers, and executing AVX
    // instructions on a processor without them ends the program. Call them only behind the
    // wideVectors() test.
    ONDREL_AVX_FUNCTION bool allFiniteWide (const float* x, int n) noexcept
    {
        return engineKernels::allFinite<8> (x, n);
    }

    ONDREL_AVX_FUNCTION float copyWithPeakWide (float* d, float* d2, const float* s, int n) noexcept
    {
        return engineKernels::copyWithPeak<8> (d, d2, s, n);
    }

    ONDREL_AVX_FUNCTION GainPeaks gainWithPeaksWide (float* d, float* tap, const float* s, int n, float g0, float g1) noexcept
    {
        return engineKernels::gainWithPeaks<8> (d, tap, s, n, g0, g1);
    }

    ONDREL_AVX_FUNCTION float panWithPeakWide (float* d, const float* x, const float* y, float a, float b,
                                               const float* gains, int n) noexcept
    {
        return engineKernels::panWithPeak<8> (d, x, y, a, b, gains, n);
    }
   #endif
}

std::atomic<bool> wideVectorsInUse { hasAvx };

void allowWideVectors (bool allowed) noexcept
{
    // A request can only narrow the choice: allowing wide vectors on a processor without AVX still
    // stores false. Relaxed order is enough because no other data is published through the flag.
    wideVectorsInUse.store (allowed && hasAvx, std::memory_order_relaxed);
}

bool allFinite (const float* x, int n) noexcept
{
   #if ONDREL_ENGINE_AVX
    if (wideVectors())
        return allFiniteWide (x, n);
   #endif

    return engineKernels::allFinite<4> (x, n);
}

float copyWithPeak (float* d, float* d2, const float* s, int n) noexcept
{
   #if ONDREL_ENGINE_AVX
    if (wideVectors())
        return copyWithPeakWide (d, d2, s, n);
   #endif

    return engineKernels::copyWithPeak<4> (d, d2, s, n);
}

GainPeaks gainWithPeaks (float* d, float* tap, const float* s, int n, float g0, float g1) noexcept
{
   #if ONDREL_ENGINE_AVX
    if (wideVectors())
        return gainWithPeaksWide (d, tap, s, n, g0, g1);
   #endif

    return engineKernels::gainWithPeaks<4> (d, tap, s, n, g0, g1);
}

float panWithPeak (float* d, const float* x, const float* y, float a, float b, const float* gains, int n) noexcept
{
   #if ONDREL_ENGINE_AVX
    if (wideVectors())
        return panWithPeakWide (d, x, y, a, b, gains, n);
   #endif

    return engineKernels::panWithPeak<4> (d, x, y, a, b, gains, n);
}

} // namespace ondrel::engineDsp
