#pragma once

#include "mixer/toolbar/CpuMeter.h"

#include <vector>

namespace ondrel
{

//==============================================================================
/** Bar width and gap of the CPU panel for n bars (the audio thread and its workers). */
struct CpuBarSize
{
    int width = 26;
    int gap = 9;
};

CpuBarSize cpuBarSizeFor (int bars) noexcept;

/** The CPU panel's width for n bars: max (224, (width + gap) * n - gap + 62). */
int cpuPanelWidthFor (int bars) noexcept;

//==============================================================================
/**
    The CPU window's content: one load bar per audio thread, the block timing, the
    status and serial channels, Reset XR and a Details switch. Pulls a snapshot every
    100 ms. Message thread.
*/
class CpuPanel : public juce::Component,
                 private juce::Timer
{
public:
    CpuPanel (std::function<CpuMeter::Snapshot()> source, std::function<void()> reset, bool detailsShown,
              std::function<void (bool)> detailsChanged);
    ~CpuPanel() override;

    /** One step of the 100 ms timer: a new snapshot, the worker loads and the description. */
    void refresh();
    /** The Details button's action. */
    void toggleDetails();

    /** The spoken description of the figures. */
    juce::String describe() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    CpuMeter::Snapshot last;
    std::vector<float> loads;   ///< [0] the audio thread, [i] worker i
    CpuBarSize bars;
    bool detailsShown = false;

    juce::TextButton resetButton, detailsButton;

private:
    void timerCallback() override { refresh(); }
    void setBarCount (int n);
    void layOut();
    void updateDetailsButton();
    juce::String blockText() const;
    juce::String splitText() const;

    std::function<CpuMeter::Snapshot()> source;
    std::function<void()> reset;
    std::function<void (bool)> detailsChanged;
};

} // namespace ondrel
