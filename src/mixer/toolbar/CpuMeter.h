#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/** The toolbar's CPU load meter: the callback's load and the XR count; a click opens the
    CPU panel in its own window. Message thread. */
class CpuMeter : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    /** The figures the CPU panel pulls, taken on the message thread. */
    struct Snapshot
    {
        float audioLoad = 0.0f;                       ///< the device manager's CPU usage, 0..1
        float worstBlock = 0.0f;                      ///< worst block since the last reset / its budget
        int xrCount = 0;                              ///< overruns + skipped blocks
        int helperCount = 0;                          ///< worker threads, 0..255
        std::array<std::int64_t, 256> helperBusy {};  ///< [1..helperCount]: each worker's busy ticks
        std::int64_t time = 0;                        ///< high-resolution ticks when taken
        juce::String statusText;                      ///< the toolbar's status text
        juce::String serialText;                      ///< the serial-channels report (with workers only)
        float blockMs = 0.0f;                         ///< smoothed block time
        float parallelMs = 0.0f;                      ///< smoothed time on the worker pool
        float periodMs = 0.0f;                        ///< the device's block period; 0 without a device
    };

    CpuMeter();
    ~CpuMeter() override;

    /** Shows a load (clamped to 0..1) and XR count; a load change of 0.004 or less with
        the same count is ignored. */
    void setValues (float newLoad, int newXr);

    /** Opens the CPU panel's window, or brings it to the front when open. Needs a
        snapshot source. */
    void openPanel();

    /** Where the panel takes its figures from; without it the panel cannot open. */
    std::function<Snapshot()> snapshotSource;
    /** Reset XR: clears the engine's overrun and skipped counts and its worst block. */
    std::function<void()> resetCounters;
    /** Told the new flag after the panel's details were shown or hidden. */
    std::function<void (bool shown)> onDetailsChanged;
    /** Whether the panel opens with its details shown ("cpuDetails"). */
    bool detailsShown = false;

    /** The open CPU window; null when closed. */
    std::unique_ptr<juce::DocumentWindow> panelWindow;

    /** The figures shown: load 0..1 and the XR count. */
    float load = 0.0f;
    int xr = 0;
    /** The status text the interface timer composes. */
    juce::String statusText;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

/** Green below 0.6, amber below 0.85, else red: the colour of a load bar. */
juce::Colour cpuLoadColour (float load) noexcept;

/** Each channel c becomes 255 - (255 - c) * keep: a lighter shade for a bar's top. */
juce::Colour lighterShade (juce::Colour c, float keep) noexcept;
/** Each channel c becomes c * keep: a darker shade for a bar's bottom. */
juce::Colour darkerShade (juce::Colour c, float keep) noexcept;

} // namespace ondrel
