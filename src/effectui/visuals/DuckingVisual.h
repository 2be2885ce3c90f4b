#pragma once

#include "effectui/Visual.h"
#include "effectui/visuals/HistoryVisual.h"

#include <array>

namespace ondrel
{

//==============================================================================
/**
    The Ducking's "Key and reduction" picture: the recent key level in the upper pane
    with the threshold marked, and the gain reduction it caused in the lower pane with
    the range marked, followed by a status line that says when the toolbar's ducking
    switch has turned an effect that follows it off. Animated: both curves follow the
    effect's level histories. Message thread.
*/
class DuckingVisual : public Visual
{
public:
    DuckingVisual (InsertEffect& effect, const juce::String& caption);
    ~DuckingVisual() override;

    /** The dB the reduction pane spans: max (6, -min (range, -6)). Pure. */
    static float reductionScale (float rangeDb) noexcept;

    /** The status line and its colour. */
    struct Status
    {
        juce::String text;
        juce::Colour colour;
    };

    /** The status line for a current reduction (dB) and "Range" (dB); `switchedOff` when
        the effect follows the toolbar switch ("Toolbar" On) and the switch is off. */
    static Status statusFor (float reductionDb, float rangeDb, bool switchedOff);

    /** Whether the effect follows the toolbar switch and the switch is off now. */
    bool isSwitchedOff() const noexcept;

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    void drawPaneGrid (juce::Graphics& g, float x, float w, float top, float height, int rows);

    std::array<float, maxHistoryColumns> keyPoints {};
    std::array<float, maxHistoryColumns> reductionPoints {};
    juce::Path area, curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckingVisual)
};

} // namespace ondrel
