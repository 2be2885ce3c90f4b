/*
 * Keeps the newest N samples in a ring and, once per hop, copies them in time order through a Hann
 * window into an FFT, whose magnitudes are folded into twelve pitch-class sums and a level. The
 * tables depend on the size and sample rate, so prepare sets those before it calls allocate;
 * pushSample and analyse then work only in the buffers sized there.
 */
#include "effects/framework/ChromaAnalyser.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

ChromaAnalyser::ChromaAnalyser()
{
    allocate();
    reset();
}

void ChromaAnalyser::prepare (double rate, double windowSeconds, double hopSeconds)
{
    sampleRate = rate;
    size = 1024;
    // For example, 48000 Hz and 0.1 s need 4800 samples, so N becomes 8192.
    while (rate * windowSeconds > size)
        size *= 2;
    hop = std::max (256, (int) std::lround (rate * hopSeconds));

    allocate();
    reset();
}

void ChromaAnalyser::allocate()
{
    const auto n = (size_t) size;
    ring.assign (n, 0.0f);
    // The complex transform over our own buffers: JUCE's real-only transform takes the same
    // steps but borrows its scratch from the heap from N = 32768 (176.4 kHz and up).
    frame.assign (n, {});
    spectrum.assign (n, {});
    mags.assign (n / 2 + 1, 0.0f);

    window.resize (n);
    for (size_t k = 0; k < n; ++k)
        window[k] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) k / (double) size));

    binClasses.assign (n / 2 + 1, -1);
    binWeights.assign (n / 2 + 1, 0.0f);
    for (int i = 1; i <= size / 2; ++i)
    {
        const double f = i * sampleRate / size;
        // Skipped bins keep class -1, which analyse passes over. At 48 kHz and N 8192 the bins lie
        // about 5.86 Hz apart, so the first one used is bin 16 at 93.75 Hz.
        if (f < 90.0 || f > 3200.0)
            continue;
        classifyFrequency (f, binClasses[(size_t) i], binWeights[(size_t) i]);
    }

    // JUCE takes the transform's order, not its length: 8192 gives 13.
    fft = std::make_unique<juce::dsp::FFT> ((int) std::round (std::log2 ((double) size)));
}

void ChromaAnalyser::classifyFrequency (double f, int& pitchClass, float& weight) noexcept
{
    const double note = 69.0 + 12.0 * std::log2 (f / 440.0);
    const double nearest = std::floor (note + 0.5);
    // 440 Hz is note 69, class 9. The second modulo keeps notes below 0 within 0..11. A quarter
    // semitone off gives weight 0.65.
    pitchClass = (((int) nearest % 12) + 12) % 12;
    weight = (float) std::max (0.15, 1.0 - 1.4 * std::abs (note - nearest));
}

void ChromaAnalyser::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writePosition = 0;
    sampleCount = 0;
    std::fill (std::begin (chromaValues), std::end (chromaValues), 0.0f);
    frameLevel = 0.0f;
}

bool ChromaAnalyser::pushSample (float sample) noexcept
{
    const int mask = size - 1;  // N is a power of two
    ring[(size_t) writePosition] = sample;
    writePosition = (writePosition + 1) & mask;

    if (++sampleCount < hop)
        return false;

    sampleCount = 0;
    // writePosition now points at the oldest sample, so k = 0 reads the oldest and the last k the
    // newest.
    for (int k = 0; k < size; ++k)
        frame[(size_t) k] = { ring[(size_t) ((k + writePosition) & mask)] * window[(size_t) k], 0.0f };

    fft->perform (frame.data(), spectrum.data(), false);
    for (int i = 0; i <= size / 2; ++i)
        mags[(size_t) i] = std::abs (spectrum[(size_t) i]);

    analyse();
    return true;
}

void ChromaAnalyser::analyse() noexcept
{
    double sums[12] {};
    double energy = 0.0;

    for (int i = 0; i <= size / 2; ++i)
    {
        const int c = binClasses[(size_t) i];
        if (c < 0)
            continue;
        const double m = mags[(size_t) i];
        // The power below 1 keeps loud partials from drowning the rest: ten times the magnitude
        // adds only about five times as much. The energy uses the plain magnitude, without the bin
        // weight.
        sums[c] += std::pow (m, 0.7) * binWeights[(size_t) i];
        energy += m * m;
    }

    frameLevel = (float) (std::sqrt (energy) / size);

    double total = 0.0;
    for (double v : sums)
        total += v;

    for (int c = 0; c < 12; ++c)
        chromaValues[c] = total < 1e-12 ? 0.0f : (float) (sums[c] / total);
}

} // namespace ondrel
