#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ondrel
{
class StripGEffect;
}

namespace ondrel::StripGPanel
{

//==============================================================================
/**
    The frequency response of the Channel Strip effect's equaliser and filters: on a
    logarithmic 20 Hz .. 20 kHz axis (4 px in from either side) and +-18 dB over the
    height, with faint lines at 100 Hz, 1 kHz, 10 kHz and 0 dB.

    Every paint designs the 14 sections afresh from StripGEffect::eqParamValue, at a fixed
    48 kHz whatever the device runs at, on the stack: 0..3 the high-pass cascade, 4..9 the
    six bands that are on with more than 0.005 dB of gain, 10..13 the low-pass cascade. A
    section whose values are not finite is left out. The summed response is plotted at
    every second column; nothing is allocated once the path has grown to its size. The curve
    fills all of itself (it is opaque), and repaintIfChanged() repaints it only when a value
    it is drawn from changed. Takes no clicks and is not accessible. Message thread; the
    effect outlives the curve.
*/
class Curve : public juce::Component
{
public:
    /** One second-order section (a0 = 1); an inactive one is the identity. */
    struct Section
    {
        bool active = false;
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    static constexpr int numSections = 14;
    using Sections = std::array<Section, numSections>;

    /** The rate the curve designs and evaluates its sections at. */
    static constexpr double plotRate = 48000.0;

    explicit Curve (StripGEffect& effect);
    ~Curve() override;

    /** Designs the sections of the effect's current EQ values for `sampleRate` into `out`
        (all reset to the identity first). No allocation. */
    void buildSections (double sampleRate, Sections& out) const noexcept;

    /** The summed response (dB) of the active sections at `hertz` for `sampleRate`; each
        magnitude floored at 1e-9. Pure, no allocation. */
    static double responseDb (const Sections& sections, double hertz, double sampleRate = plotRate) noexcept;

    /** 4 + (w - 8) ln (f / 20) / ln 1000. */
    float xForFrequency (double hertz) const noexcept;

    /** 20 x 1000^((x - 4) / (w - 8)). */
    double frequencyForX (float x) const noexcept;

    /** The y of a level clamped to +-18 dB: h / 2 - dB / 18 x (h / 2 - 4). */
    float yForDb (double db) const noexcept;

    /** Rebuilds `path` (cleared first) from the sections: a point every second column from
        x 4 to w - 4. No allocation once the path has room. */
    void plot (const Sections& sections, juce::Path& path) const;

    void paint (juce::Graphics&) override;

    /** Repaints the curve when one of the effect's EQ values differs from the last call's
        (the first call always repaints); answers whether it did. No allocation. */
    bool repaintIfChanged();

    static constexpr juce::uint32 backgroundColour = 0xff0b0c0e;
    static constexpr juce::uint32 lineColour = 0xff7fb069;

private:
    StripGEffect& effect;
    juce::Path path;
    std::array<float, 64> shownValues {};
    bool shownValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Curve)
};

} // namespace ondrel::StripGPanel
