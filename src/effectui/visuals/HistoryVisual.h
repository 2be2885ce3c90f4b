#pragma once

#include "effectui/Visual.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/** The most points a level history plot shows: the whole ring of the effect base. */
constexpr int maxHistoryColumns = 1024;

/** The number of history points a plot `plotWidth` px wide shows: trunc (width) / 2,
    kept within 40..1024 (a width that is not a number gives 40). Pure. */
int historyColumnCount (float plotWidth) noexcept;

/**
    Copies the `n` newest points of a level ring of 1024 atomics into `dest`, oldest
    first: point k is the ring's entry (writeCount + k - n) & 1023, counted in unsigned
    arithmetic so that a count that has wrapped never gives a negative index. `n` is kept
    within 0..1024. Each entry is read once, relaxed. Message thread (the audio thread
    writes the ring).
*/
void copyLevelHistory (const std::atomic<float>* ring, std::uint32_t writeCount, int n, float* dest) noexcept;

//==============================================================================
/**
    The Gate's "Detector" and the Limiter's "Waveform" picture: the recent input and
    output peaks of the effect as two mirrored envelopes around the centre line, with
    dashed lines at the Gate's threshold (and an open or closed lamp) or at the
    Limiter's ceiling. Animated: it follows the effect's level history, which grows by
    one point per 480 samples. Message thread.
*/
class HistoryVisual : public Visual
{
public:
    /** The Gate's picture when `waveformMode` is false, the Limiter's when true. */
    HistoryVisual (InsertEffect& effect, const juce::String& caption, bool waveformMode);
    ~HistoryVisual() override;

    /** The drawn height of a level (dB) as a fraction of the scale: 0 at -99 dB and
        below (and for NaN), else 10^(dB / 20), at most 1.2. Pure. */
    static float amp (float db) noexcept;

    /** Whether the gate counts as open at this gain reduction (dB): above -1.5 dB. */
    static bool gateOpen (float reductionDb) noexcept;

    /** The lamp's text: translate ("OPEN") or translate ("CLOSED"). */
    static juce::String lampText (bool open);

    /** The ceiling line's label: translate ("CEILING {1} dB") with the ceiling with one decimal. */
    static juce::String ceilingText (float ceilingDb);

    /** True for the Limiter's picture (ceiling lines), false for the Gate's. */
    bool isWaveformMode() const noexcept { return waveformMode; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    void drawEnvelope (juce::Graphics& g, const float* levels, int n, juce::Rectangle<float> plot, juce::Colour colour,
                       float opacity, bool outline);
    void drawLevelLines (juce::Graphics& g, float levelDb, const juce::String& text, juce::Rectangle<float> plot);

    const bool waveformMode;
    std::array<float, maxHistoryColumns> inputPoints {};
    std::array<float, maxHistoryColumns> outputPoints {};
    juce::Path shape, upperEdge, lowerEdge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryVisual)
};

/** The maker of the Gate's (`waveform` false) or the Limiter's (true) history visual. */
template <bool waveform>
std::unique_ptr<Visual> makeHistoryVisual (InsertEffect& effect, const juce::String& caption)
{
    return std::make_unique<HistoryVisual> (effect, caption, waveform);
}

} // namespace ondrel
