#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    Where the parts of the output meter picture lie in an area (x, y, w, h), with
    t = max (w - 8, 0): the peak text row (lt = min (max (h - 24, 0), 12) high, at
    y + 20, the right-hand min (t, 26) pixels), the scale column (min (t, 22) wide at
    x + 4), the bar box (bw = min (t - scale width, 26) wide at the right end, from
    y + lt + 20 down, max (h - 24, 0) - lt high) and its two wells (left and right
    channel: (bw - 6) / 2 wide, none below a box of 5 px, 2 px in and 2 px apart, 4 px
    below the box top, 8 px lower than the box). Empty parts have no size.
*/
struct OutputMeterLayout
{
    juce::Rectangle<int> peakText;
    juce::Rectangle<int> scale;   ///< the scale column beside the box, as high as the box
    juce::Rectangle<int> box;
    juce::Rectangle<int> wells[2];
};

/** The layout of the meter picture in `area`. Pure. */
OutputMeterLayout outputMeterLayout (juce::Rectangle<int> area) noexcept;

/** The held-peak text: "-inf" at -60 dB or lower, else the level with one decimal
    ("0.0", "-59.9"; never "-0.0"). */
juce::String outputPeakText (float peakHoldDb);

/** The colour of the held-peak text: red 0xffff2a2a at 0 dB or above, else white. */
juce::Colour outputPeakColour (float peakHoldDb) noexcept;

/**
    Draws the output meter over `area`: the section panel captioned translate ("OUT"),
    the held-peak text, the bar box with a well per channel filled from the bottom to
    meterPosFromDb of its shown level (dB) in a red-yellow-green gradient, and the scale
    0, -6, -12, -20, -40 beside it. Parts without room are left out, so a meter 20 px
    high shows only its panel. The generic editor calls this for its own meter column.
    Message thread.
*/
void drawOutputMeter (juce::Graphics& g, juce::Rectangle<int> area, float shownLeftDb, float shownRightDb,
                      float peakHoldDb, const juce::String& peakText);

//==============================================================================
/**
    An effect's output level as two bars with a scale and a held peak, for the
    hand-drawn editors. Every 33 ms it takes the effect's output peaks (one atomic
    exchange each, which resets them, so every peak since the last tick is seen once);
    the bars jump up at once and fall 1.5 dB a tick; the held peak rises until a press
    in the top 36 pixels resets it. Repaints only when a bar moved by more than 0.01 dB
    or the peak text changed. Message thread; the effect outlives the meter.
*/
class OutLevelMeter : public juce::Component,
                      public juce::Timer
{
public:
    /** A meter of `effect`'s output (not owned, may be null); starts its 33 ms timer. */
    explicit OutLevelMeter (InsertEffect* effect);
    ~OutLevelMeter() override;

    /** The bar's shown level of channel 0 (left) or 1 (right), dB (-100 at first). */
    float shownLevel (int channel) const noexcept { return shown[channel & 1]; }

    /** The held peak, dB (-100 at first and after a reset). */
    float peakHoldLevel() const noexcept { return peakHold; }

    /** The held peak's text ("-inf" at first). */
    const juce::String& getPeakText() const noexcept { return peakText; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** One tick: takes the peaks, moves the bars and the held peak, repaints on change. */
    void timerCallback() override;

private:
    void setPeakText (const juce::String& text);

    InsertEffect* effect;
    float shown[2] = { -100.0f, -100.0f };
    float peakHold = -100.0f;
    juce::String peakText { "-inf" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutLevelMeter)
};

} // namespace ondrel
