/*
 * Records the passing audio in two rings of atomic samples, so that a display can copy the latest
 * stretch without a lock. process stores a block and then publishes it by advancing the write
 * counter; copyRecent loads that counter and reads backwards from it. The audio itself is not
 * changed. A separate helper turns a frequency into a note name with cents.
 */
#include "effects/space/Spectrum.h"

#include <cmath>

namespace ondrel
{

namespace
{
    const ParamDef spectrumParams[] = {
        { "Source", 0.0f, 3.0f, 0.0f, "", 0.0f, 0, "VIEW", 1.0f, "Mix|Left|Right|Side" },
        { "Res", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "VIEW", 1.0f, "Low|Medium|High" },
        { "Mode", 0.0f, 1.0f, 0.0f, "", 0.0f, 0, "VIEW", 1.0f, "Smooth|Bands" },
        { "Decay", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "VIEW", 1.0f, "Fast|Medium|Slow" },
        { "Slope", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "VIEW", 1.0f, "0 dB|3 dB|4.5 dB" },
        { "Range", 0.0f, 2.0f, 1.0f, "", 0.0f, 0, "VIEW", 1.0f, "60 dB|90 dB|120 dB" },
        { "Hold", 0.0f, 1.0f, 1.0f, "", 0.0f, 0, "VIEW", 1.0f, "Off|On" },
    };
    static_assert (std::size (spectrumParams) == Spectrum::numSpectrumParams);
}

//==============================================================================
bool SpectrumEffect::copyRecent (int sourceIndex, float* destination, int n) const
{
    // False means the rings are not allocated yet or cannot hold n samples; an empty request on a
    // ready ring succeeds.
    if (ringLeft.size() != (size_t) ringSize || n > ringSize)
        return false;

    if (n <= 0 || destination == nullptr)
        return true;

    // Pairs with the release store in process: the samples counted here are visible to this
    // thread.
    const auto end = writeCounter.load (std::memory_order_acquire);
    const auto first = end - (std::uint32_t) n;

    // The ring in at most two runs, each with the source chosen once.
    const auto copy = [this, sourceIndex] (std::uint32_t from, float* d, int count)
    {
        const auto* l = ringLeft.data() + from;
        const auto* r = ringRight.data() + from;

        // The cases follow the "Source" choices, and 0 or an unknown index gives the mix. Halving
        // keeps the level: two channels at 1.0 give a mix of 1.0 and a side of 0.
        switch (sourceIndex)
        {
            case 1:  for (int i = 0; i < count; ++i) d[i] = l[i].load (std::memory_order_relaxed); break;
            case 2:  for (int i = 0; i < count; ++i) d[i] = r[i].load (std::memory_order_relaxed); break;
            case 3:  for (int i = 0; i < count; ++i) d[i] = (l[i].load (std::memory_order_relaxed) - r[i].load (std::memory_order_relaxed)) * 0.5f; break;
            default: for (int i = 0; i < count; ++i) d[i] = (l[i].load (std::memory_order_relaxed) + r[i].load (std::memory_order_relaxed)) * 0.5f; break;
        }
    };

    const auto start = first & ringMask;
    // If start lies 156 samples before the ring's end and n is 256, the head takes 156 and the
    // second run takes 100 from index 0. Without a wrap the second run is empty.
    const auto head = juce::jmin (n, (int) ((std::uint32_t) ringSize - start));
    copy (start, destination, head);
    copy (0, destination + head, n - head);
    return true;
}

juce::String noteNameOfFrequency (double hertz)
{
    if (! (hertz > 0.0) || ! std::isfinite (hertz))
        return {};

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // In semitones, with A4 = 69. 450 Hz gives 69.39, so note 69 and 39 cents: "A4 +39c".
    const double exact = 12.0 * std::log2 (hertz / 440.0) + 69.0;
    const long note = std::lround (exact);
    const long cents = std::lround ((exact - (double) note) * 100.0);
    // The remainder of a negative note is negative in C++, hence the second step: note -1 gives
    // 11, a B, and octave -2.
    const long pitchClass = ((note % 12) + 12) % 12;
    const long octave = (note - pitchClass) / 12 - 1;   // rounds down for notes below C-1

    return juce::String (names[pitchClass]) + juce::String (octave)
           + (cents >= 0 ? " +" : " ") + juce::String (cents) + "c";
}

//==============================================================================
Spectrum::Spectrum()
    : BuiltInInsertEffect (spectrumParams)
{
    initParamValues();
}

void Spectrum::prepare (double newRate, int)
{
    sampleRate = newRate;
    ringRate.exchange (newRate);

    // Allocated once, as the size does not depend on the rate. Atomics cannot be moved, so new
    // vectors are built instead of resizing.
    if (ringLeft.size() != (size_t) ringSize)
    {
        ringLeft = std::vector<std::atomic<float>> ((size_t) ringSize);
        ringRight = std::vector<std::atomic<float>> ((size_t) ringSize);
    }

    reset();
}

void Spectrum::reset() noexcept
{
    // The write counter is not rewound, so positions keep counting across a reset.
    for (auto* ring : { &ringLeft, &ringRight })
        for (auto& s : *ring)
            s.store (0.0f, std::memory_order_relaxed);
}

void Spectrum::process (float* left, float* right, int numSamples) noexcept
{
    if (ringLeft.size() != (size_t) ringSize || numSamples <= 0)
        return;

    const auto start = writeCounter.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = (start + (std::uint32_t) i) & ringMask;
        ringLeft[k].store (left[i], std::memory_order_relaxed);
        ringRight[k].store (right[i], std::memory_order_relaxed);
    }

    // Stored last, so a reader that sees the new count also sees the block's samples.
    writeCounter.store (start + (std::uint32_t) numSamples, std::memory_order_release);
}

//==============================================================================
std::unique_ptr<InsertEffect> makeSpectrum()
{
    return std::make_unique<Spectrum>();
}

} // namespace ondrel
