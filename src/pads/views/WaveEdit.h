#pragma once

#include "pads/SamplePads.h"
#include "ui/A11yProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    A sample's waveform reduced to one (minimum, maximum) pair of its mono mix per pixel
    column. A column reads at most 127 frames, so a long sample costs no more than a
    short one. It is rebuilt only for another sample (a new id) or another column count.
    Message thread.
*/
class PeakCache
{
public:
    /** Reduces the sample to `columns` pairs; only refreshes the pointer when the sample's
        id and the column count are those of the last build. */
    void build (const PadSample* sample, int columns);

    /** Forces the next build to recompute. */
    void invalidate() noexcept { sampleId = -1; }

    /** The sample of the last build (not owning; valid while the pad holds it). */
    const PadSample* sample = nullptr;
    /** The id of that sample; -1 = nothing built. */
    std::int64_t sampleId = -1;
    /** The column count of the last build. */
    int columns = 0;
    /** One (minimum, maximum) pair a column; minimum <= 0 <= maximum. */
    std::vector<std::pair<float, float>> peaks;
    /** The most frames any column of the last computed build read. */
    int mostFramesInAColumn = 0;
};

//==============================================================================
/**
    The trim strip of the pad editor: the waveform of one pad's sample with a start and
    an end handle; a press takes the nearer handle and dragging moves it. The two trim
    points are also offered to screen readers as two sliders in seconds. It changes the
    pad only through SamplePads::setStartEnd. Files dropped on it go to the editor that
    holds it. Message thread.
*/
class WaveEdit : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit WaveEdit (SamplePads& bank);
    ~WaveEdit() override;

    /** Shows the pad (0..15) and drops the peak cache. */
    void setPad (int pad);
    int getPad() const noexcept { return pad; }

    /** Told after every change of start or end made here. */
    std::function<void()> onChange;

    /** The fraction of the sample at a pixel column: (x - 2) / max(w - 4, 1) held to 0..1. */
    static float fractionAt (int x, int width) noexcept;

    /** A time text at a handle and where it is drawn. */
    struct HandleText
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    /** The start and end times as drawn ("0.250 s"); empty texts without a sample. */
    HandleText startTimeText() const;
    HandleText endTimeText() const;

    /** The length of the pad's sample in seconds (0 without a sample or without a rate). */
    double durationSeconds() const;

    /** The handle the current press moves. */
    bool isDraggingEnd() const noexcept { return draggingEnd; }

    PeakCache cache;
    A11y::ValueProxy startProxy, endProxy;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 background = 0xff1a1a1e, waveColour = 0xff8f9bb5, handleColour = 0xff70a0e0;

private:
    const PadSample* loadedSample() const noexcept;
    void moveHandleTo (float fraction);
    void setTrimSeconds (bool end, double seconds);
    void trimChanged();

    SamplePads& bank;
    int pad = 0;
    bool draggingEnd = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveEdit)
};

} // namespace ondrel
