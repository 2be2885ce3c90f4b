#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ondrel
{

class InsertEffect;

//==============================================================================
/**
    The base of the generic editor's visuals: the small picture of an effect drawn from
    its current parameter values (and, for some, its meters) inside a captioned section
    panel. The base draws the panel and the plot area (10 px in from the sides, below an
    18 px header, 8 px from the top and bottom), clips to the plot and calls drawContent;
    a subclass only draws.

    Every 33 ms, while the visual is showing, the timer compares the parameter values
    with the ones it saw last and repaints when one changed (NaN always counts as
    changed) or when animates() says the visual moves on its own; a hidden or minimised
    visual costs nothing, and a tick without a change allocates nothing.

    Subclasses read parameters by their display names, exactly and case-sensitively,
    with the effect's default as the fallback (paramValue, paramText), so a visual still
    draws a sensible picture for an effect that lacks one. The component is hidden from
    screen readers unless createVisual gives it a title. Message thread.
*/
class Visual : public juce::Component,
               public juce::Timer
{
public:
    /** A visual of `effect` (not owned; it outlives the visual) captioned `caption`;
        starts the 33 ms timer. */
    Visual (InsertEffect& effect, const juce::String& caption);
    ~Visual() override;

    //==============================================================================
    /** Draws the picture into `plot` (the plot area; the clip is already reduced to it,
        and it may be empty). */
    virtual void drawContent (juce::Graphics& g, juce::Rectangle<float> plot) = 0;

    /** True when the visual moves without a parameter change and is repainted on every
        tick while showing (the base's answer); static visuals return false. */
    virtual bool animates() const;

    //==============================================================================
    /** The index of the first parameter whose name is exactly `name` (UTF-8), or -1. */
    int paramIndex (const char* name) const noexcept;

    /** The current value of the parameter named `name`, or `fallback` when there is none. */
    float paramValue (const char* name, float fallback) const noexcept;

    /** The current choice of the choice parameter named `name`: the value rounded half
        away from zero and kept within the list (empty entries count); "" when there is no
        such parameter, it has no choices or the list is empty. */
    juce::String paramText (const char* name) const;

    /** The category accent colour of the effect (categoryAccentColour of its name). */
    juce::Colour accentColour() const;

    /** The effect shown. */
    InsertEffect& getEffect() const noexcept { return effect; }

    /** The caption drawn in the panel's header. */
    const juce::String& getCaption() const noexcept { return caption; }

    /** The plot area of the last paint. */
    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }

    /** The plot area of a visual of `size`: (10, 26, w - 20, h - 34), never negative. */
    static juce::Rectangle<int> plotAreaFor (juce::Point<int> size) noexcept;

    /** Compares the parameter values with the ones seen last and keeps the new ones;
        true when one changed or the parameter count did. Allocates only when the count
        changes. */
    bool takeParameterChanges();

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** The tick: nothing while not showing; else repaints on a change or when animates. */
    void timerCallback() override;

protected:
    /** The grey of plot labels and axis texts. */
    static constexpr juce::uint32 labelColour = 0xff909098;

    InsertEffect& effect;
    const juce::String caption;
    juce::Rectangle<int> plotArea;
    std::vector<float> lastValues;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visual)
};

//==============================================================================
/**
    Draws the grid of a plot in 0xff2a2a30: columns - 1 vertical lines at
    trunc (x + i w / columns) and rows - 1 horizontal ones at trunc (y + j h / rows), each
    1 px thick across the whole plot. A count below 2 draws no lines that way; an empty
    rectangle draws nothing.
*/
void drawPlotGrid (juce::Graphics& g, juce::Rectangle<float> plot, int columns, int rows);

/** The rectangle drawPlotLabel writes into: `area` rounded to whole pixels, then 6 px in
    from the left and right and 3 px from the top and bottom, never negative. */
juce::Rectangle<int> plotLabelArea (juce::Rectangle<float> area) noexcept;

/** Writes `text` in a plain 9.5 px font and `colour` into plotLabelArea (area) with the
    justification, without ellipsis. */
void drawPlotLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, juce::Colour colour);

/**
    The length of a note value in quarter-note beats: "n/d" is 4 n / max (d, 1), a text
    without "/" its number times 4 (a "2" is two bars); an upper-case "T" (triplet) makes
    it 2/3 as long and a "." (dotted) 1.5 times as long, both where both appear. Only the
    leading number of each side counts. So "1/4" is 1, "1/8T" 1/3, "1/16." 0.375. Pure.
*/
double noteLengthInBeats (const juce::String& text);

} // namespace ondrel
