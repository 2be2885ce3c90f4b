#pragma once

#include "effectui/Visual.h"

namespace ondrel
{

//==============================================================================
/**
    The Delay's "Taps" picture: the dry signal and the first seven echoes as eight bars
    whose heights fall with the feedback, labelled with their times in milliseconds (in
    Tempo mode from the note value and the global tempo), and the stereo mode. In
    ping-pong mode the right channel's echoes are dimmer. Static: repainted only when a
    parameter changes. Message thread.
*/
class DelayVisual : public Visual
{
public:
    DelayVisual (InsertEffect& effect, const juce::String& caption);
    ~DelayVisual() override;

    /** The spacing of the taps in ms: "Time", or in Tempo mode the "Note" length at the
        global tempo (30 BPM at least). */
    double tapSpacingMs() const;

    /** Every how many bars a time label is written for a plot `plotWidth` wide: enough
        bars apart that labels are about 62 px apart, and every bar when the plot is too
        narrow to space the bars at all. */
    static int labelStride (float plotWidth) noexcept;

    /** The height of bar n (0 = dry) with feedback fb (0..0.95) and tallest bar maxH. */
    static float barHeight (int n, float feedback, float maxH) noexcept;

    /** The opacity of bar n; the right channel's echoes (odd n) dimmer in ping-pong. */
    static float barOpacity (int n, float feedback, bool pingPong) noexcept;

    void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) override;
    bool animates() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayVisual)
};

} // namespace ondrel
