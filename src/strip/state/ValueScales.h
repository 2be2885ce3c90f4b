#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    The value scales that the strip's controls share: the fader taper, the pan-law gain
    pair, the text of a filter frequency and the column widths of the fader section.
    The taper, pan-law and clamp functions are pure and may be called on any thread;
    formatFrequency translates its unit and runs on the message thread.
*/

/** Fader level in dB (-60..+6) at a fader position (0 bottom .. 1 top, clamped), along the
    12-point taper (0 dB at 0.8); +6 for a position that is not a number. */
double faderPositionToDb (double position) noexcept;

/** Fader position (0..1) of a level in dB (clamped to -60..+6) along the taper; 1 for a
    level that is not a number. */
double faderDbToPosition (double db) noexcept;

/** Left and right gain of a pan position. */
struct PanGains
{
    float left = 1.0f;
    float right = 1.0f;
};

/** The gains of pan (-100 left .. +100 right, clamped) under a pan law in dB (clamped to
    -6..-3): the centre gives the law's level on both sides. A pan that is not a number
    counts as the centre, a law that is not a number as -3 dB. Single precision. */
PanGains panLawGains (float pan, float lawDb) noexcept;

/** The text of a frequency: "120 Hz", "120.5 Hz" below 1 kHz; "2.5 kHz", "1.0 kHz",
    "12.5 kHz", "15 kHz" from 1 kHz, with the unit " kHz" translated. Message thread. */
juce::String formatFrequency (double hz);

/** Column widths of a strip's fader section, pixels. */
struct FaderMetrics
{
    int scaleWidth = 0;
    int meterWidth = 0;
    int faderWidth = 0;

    bool operator== (const FaderMetrics& o) const noexcept
    {
        return scaleWidth == o.scaleWidth && meterWidth == o.meterWidth && faderWidth == o.faderWidth;
    }
};

/** The scale, meter and fader widths for an inner fader-section width in pixels. */
FaderMetrics faderMetricsForWidth (int innerWidth) noexcept;

/** value clamped to lo..hi; `fallback` when value is not a number. */
double clampToRange (double value, double lo, double hi, double fallback) noexcept;

} // namespace ondrel
