#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    Draws one notch marker at `x`: a 1 px line at trunc (x) from `lineTop` to
    `lineBottom` (none when that span is empty) and a downward triangle 10 px wide from
    `plotTop` + 2 to `plotTop` + 11, in `colour`. Shared by the Feedback Killer's and the
    Hum Remover's pictures.
*/
void drawNotchMarker (juce::Graphics& g, float x, float plotTop, float lineTop, float lineBottom, juce::Colour colour);

//==============================================================================
/**
    The Feedback Killer's "Notches" picture: a logarithmic axis from 80 Hz to 10 kHz with
    a marker and a label at each of the (up to three) newest notches and the count of
    active notches at the bottom right. Accessible: titled translate ("Notches"), its
    description lists the newest notches and is replaced only when its text changes.
    Animated. Message thread.
*/
class FeedbackVisual : public Visual
{
public:
    FeedbackVisual (InsertEffect& effect, const juce::String& caption);
    ~FeedbackVisual() override;

    /** The x of `hz` on an axis from `x` (80 Hz and below) over `w` px (10 kHz). Pure. */
    static float axisX (float hz, float x, float w) noexcept;

    /** A notch's label: below 1000 Hz the rounded frequency and " Hz" ("1000 Hz" for
        999.6), else translate ("{1} kHz") with the kHz with two decimals ("1.25 kHz"). */
    static juce::String notchLabel (float hz);

    /** The summary: translate ("{1} notch") with n when n is 1, else translate ("{1} notches"). */
    static juce::String summaryText (int count);

    /** The description: translate ("No notches") for none, else translate ("{1} notches. Newest: {2}")
        with n and the newest frequencies, rounded, each with " Hz", joined by ", ". */
    static juce::String descriptionFor (int count, const float* newestHz, int newestCount);

    /** The active notch count (meter entry 0), rounded and kept within 0..1000. */
    int currentCount() const noexcept;

    /** Sets the description of the current notches when it differs from the one set. */
    void updateDescription();

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;

private:
    /** Meter entries 1..3, each 0 when unused or not finite, kept below 1 MHz. */
    void readNewest (float* hz) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackVisual)
};

} // namespace ondrel
