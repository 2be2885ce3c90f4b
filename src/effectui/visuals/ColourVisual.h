#pragma once

#include "effectui/Visual.h"

#include <array>

namespace ondrel
{

//==============================================================================
/** The static curve of a colour effect as its parameters shape it. */
struct ColourCurve
{
    enum Shape
    {
        distortionTube,
        distortionHard,
        distortionFuzz,
        distortionFold,
        distortionCrush,
        saturatorTape,
        saturatorTube,
        saturatorTransformer,
        warmer
    };

    Shape shape = warmer;
    double driveDb = 0.0;       ///< Distortion 0..48, Saturator 0..24
    double biasPercent = 0.0;   ///< Distortion -50..50
    double bits = 8.0;          ///< Distortion's crusher, 2..16
    double saturation = 30.0;   ///< Analog Warmer, 0..100 %

    bool operator== (const ColourCurve& other) const noexcept;
    bool operator!= (const ColourCurve& other) const noexcept { return ! operator== (other); }
};

/** The curve's output for an input x in -1..1 (0 where the maths gives no finite number). Pure. */
double colourTransfer (const ColourCurve& curve, double x) noexcept;

/**
    How strongly the curve adds harmonics 2 to 8 to a sine of amplitude 0.7: each
    harmonic's amplitude over 256 points of one cycle, against the fundamental's (taken
    as at least 0.000001), times 1.6 and held within 0..1. Pure.
*/
std::array<float, 7> colourHarmonicLevels (const ColourCurve& curve) noexcept;

//==============================================================================
/**
    The "Transfer" picture of the Distortion (23), Saturator (24) and Analog Warmer (25
    and any other type): the static curve, input across and output up, over the unity
    line, and seven bars of the harmonics it adds. Static: repainted only when a
    parameter changes; the harmonics are worked out again only when the curve changed.
    Message thread.
*/
class ColourVisual : public Visual
{
public:
    ColourVisual (InsertEffect& effect, const juce::String& caption);
    ~ColourVisual() override;

    /** The type id given at construction, which picks the curve's formulas. */
    int getTypeId() const noexcept { return typeId; }

    /** The curve of the effect shown: its "Mode", "Drive", "Bias", "Bits" or "Saturation",
        each held within its range (the effect's default where missing or not a number). */
    ColourCurve currentCurve() const;

    /** How many times the harmonics were worked out (for tests of the cache). */
    int getHarmonicsRuns() const noexcept { return harmonicsRuns; }

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

private:
    const int typeId;
    ColourCurve harmonicsCurve;
    std::array<float, 7> harmonics {};
    int harmonicsRuns = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourVisual)
};

} // namespace ondrel
