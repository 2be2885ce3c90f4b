#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel::StripGPanel
{

//==============================================================================
/**
    A horizontal meter of the Channel Strip editor with its caption at the left and its
    number at the right. In gain-reduction mode it shows 0..24 dB of reduction as an amber
    bar that grows from the right end; in level mode -60..+6 dB on the editors' meter scale
    as a green-to-red bar from the left, with a white mark at the held peak.

    update() (the editor's 33 ms timer) reads the source: the bar rises at once and falls
    1 dB an update; the level peak holds 60 updates, then falls 1 dB an update, never below
    the bar; the number is renewed every fourth update (the reduction shown, or the held
    peak, "-inf" at -59.9 dB or below). A reading that is not finite counts as no reduction
    or as silence. It repaints only what moved: the columns between the bar's old and new
    end, the peak mark's old and new places, the number.
    Read-only for the screen reader (a progress bar). Message thread.
*/
class HMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A meter captioned `label`, described by `description`, reading `source` (dB). */
    HMeter (const juce::String& label, const juce::String& description, std::function<float()> source, bool grMode);
    ~HMeter() override;

    std::function<float()> source;
    bool grMode;

    float shownDb = 0.0f;     ///< -60 for a level meter until its first reading
    float peakDb = -60.0f;
    int holdTicks = 0;
    int barPx = -1;
    int peakPx = -1;
    int textTicks = 8;

    /** Reads the source, moves the bar, the peak and the number; repaints what changed. */
    void update();

    /** The number as it would be shown now. */
    juce::String valueText() const;

    /** The value as the screen reader speaks it. */
    juce::String accessibleValueText() const;

    /** The caption and the number last shown. */
    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getText() const noexcept { return text; }

    /** The bar frame's width for a meter `w` wide: max (10, w - 92). */
    static int barWidthFor (int w) noexcept { return juce::jmax (10, w - 92); }

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int barX = 36;
    static constexpr juce::uint32 frameColour = 0xff0b0c0e;
    static constexpr juce::uint32 captionColour = 0xff909098;
    static constexpr int peakHoldUpdates = 60;

private:
    juce::String label;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HMeter)
};

} // namespace ondrel::StripGPanel
