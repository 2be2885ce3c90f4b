#pragma once

#include <juce_core/juce_core.h>

#include <complex>
#include <vector>

struct fftwf_plan_s;

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    The analyser that the Spectrum and both EQ editors run on their timers: the newest N
    samples, a Hann window, the magnitudes of a real forward transform (FFTW's, planned
    out of place: executing such a plan allocates nothing, where the framework's FFT over
    FFTW transforms in place and allocates a buffer each time), and per bin a level in dB
    smoothed with an attack and a release factor. Each editor sets the shape it needs
    (size, window, floor, attack, starting level) and maps the levels to its own columns
    (AnalyserColumn).

    The plan and the buffers are made only when the size or the window changes;
    analyse() allocates, locks and waits for nothing. A magnitude that is not finite (a
    torn read of a ring that was being replaced) counts as the floor, so the smoothed
    levels stay finite. Message thread (FFTW's planner is not for two threads at once;
    only analysers plan with it, under a lock of their own).
*/
class AnalyserCore
{
public:
    /** The Hann window's divisor: N - 1 (symmetric) or N (periodic). */
    enum class Window { symmetric, periodic };

    struct Shape
    {
        int order = 12;                    ///< N = 2^order (12..14)
        Window window = Window::symmetric;
        float floor = 1.0e-7f;             ///< added to the scaled magnitude before the log
        float attack = 0.55f;              ///< smoothing factor while a level rises
        float startDb = -120.0f;           ///< the level of bins that are new
    };

    AnalyserCore() = default;
    ~AnalyserCore();

    /** Takes `shape`: a new FFT, window and buffers when the size or the window differ
        (kept levels stay, new bins start at startDb, the input keeps its samples and new
        ones are 0); otherwise only the floor, attack and starting level change. May
        allocate. */
    void setShape (const Shape& shape);

    const Shape& getShape() const noexcept { return shape; }

    /** N (0 before the first setShape). */
    int size() const noexcept { return fftSize; }

    /** N / 2: the bins that have levels. */
    int numBins() const noexcept { return fftSize / 2; }

    /** The N input samples, oldest first, that analyse() transforms. */
    float* input() noexcept { return samples.data(); }
    const float* input() const noexcept { return samples.data(); }

    /** The window's N values. */
    const float* window() const noexcept { return windowTable.data(); }

    /** Windows the input, transforms it and moves each bin's level L towards
        e = 20 log10 (magnitude x 4 / N + floor): by the attack factor when e > L, else by
        `release`. Allocates nothing. */
    void analyse (float release) noexcept;

    /** The smoothed levels in dB, numBins() of them. */
    const float* levels() const noexcept { return smoothed.data(); }
    float* levels() noexcept { return smoothed.data(); }

    /** Sets every smoothed level to `db`. */
    void fillLevels (float db) noexcept;

    /** Bin k's magnitude (k < N / 2) as the last analyse() left it. */
    float magnitude (int k) const noexcept { return work[(size_t) k]; }

private:
    Shape shape;
    int fftSize = 0;
    Window builtWindow = Window::symmetric;
    fftwf_plan_s* plan = nullptr;
    std::vector<float> windowTable, windowed, work, samples, smoothed;
    std::vector<std::complex<float>> spectrum;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyserCore)
};

//==============================================================================
/**
    Where one display column reads the smoothed levels: a column narrower than one bin
    interpolates linearly at its centre, a wider one takes the largest level of the bins
    it covers. `octaves` is log2 (centre / 1000 Hz), for the tilt the editors add.
*/
struct AnalyserColumn
{
    bool narrow = false;
    int first = 0;            ///< narrow: the bin below the centre; wide: the first bin
    int last = 0;             ///< wide: the last bin
    float fraction = 0.0f;    ///< narrow: the centre's place between first and first + 1
    float octaves = 0.0f;
};

/** The column that covers loHz..hiHz of a spectrum of numBins (at least 2) bins with
    binsPerHz bins a hertz: narrow when the edges are less than a bin apart (the lower bin
    kept within 0..numBins - 2), else the bins floor (lo) .. ceil (hi) kept within
    0..numBins - 1, the last not below the first. The centre is sqrt (lo x hi). Pure. */
AnalyserColumn planAnalyserColumn (double loHz, double hiHz, double binsPerHz, int numBins) noexcept;

/** The level of `column` in `levels` (dB); a wide column starts from -200. Pure. */
float analyserColumnLevel (const AnalyserColumn& column, const float* levels) noexcept;

//==============================================================================
/** The EQ analysers' ring read: when the effect's analysis ring holds exactly 8192
    samples, copies the newest 4096 (oldest first, by its running count) into `tail` and
    answers true; otherwise copies nothing and answers false. Message thread; the audio
    thread may write the ring meanwhile. */
bool copyAnalyserTail (const InsertEffect& effect, float* tail) noexcept;

/** The number of samples copyAnalyserTail copies. */
constexpr int analyserTailSize = 4096;

} // namespace ondrel
