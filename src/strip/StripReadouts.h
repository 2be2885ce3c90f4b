#pragma once

#include "strip/state/FilterScSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/*
    The rules behind what a strip hands its engine record and what its readouts show:
    gains from dB, the pan matrices, the meter fall, the peak hold, the latency and
    peak texts and the value bubbles. The gain, pan, meter and hold functions are pure
    and may run on any thread; the text functions build juce::Strings on the message
    thread.
*/

/** A send level or the fader: 0 at -59.99 dB or lower (and for a level that is not a
    number), else 10^(dB / 20). */
float levelGain (double db) noexcept;

/** The input trim: 0 at -100 dB or lower (and for a level that is not a number), else
    10^(dB / 20). */
float trimGain (double db) noexcept;

/** A 2 x 2 pan matrix in the engine's order: left input to left output, right to left,
    left to right, right to right. */
using PanMatrix = std::array<float, 4>;

/** The matrix of a stereo source for pan v (-100..100), width w (0..100), mode (0
    Balance, 1 Stereo Pan) and pan law in dB (clamped to -6..-3). Single precision. */
PanMatrix stereoPanMatrix (float pan, float width, int mode, float lawDb) noexcept;

/** The matrix of a mono source: the law pan of the left input alone; the right input
    and width play no part. */
PanMatrix monoPanMatrix (float pan, float lawDb) noexcept;

//==============================================================================
/** The floor of the meters and of the peak hold, dB. */
constexpr float meterFloorDb = -100.0f;

/** The most a displayed meter level falls in one push, dB. */
constexpr float meterFallPerPushDb = 1.5f;

/** The level of a linear peak: 20 log10 (peak) for a peak above 0.00001, no lower than
    the floor; the floor otherwise. */
float meterLevelDb (float peak) noexcept;

/** A displayed level after one push that read `levelDb`: it rises at once and falls by
    at most 1.5 dB. */
inline float fallenMeterLevel (float displayedDb, float levelDb) noexcept
{
    return juce::jmax (displayedDb - meterFallPerPushDb, levelDb);
}

/** The held peak of a meter readout and the pushes since it was last set. */
struct PeakHold
{
    float heldDb = meterFloorDb;
    std::int32_t counter = 0;

    /** One push whose loudest channel is `peakDb`: a higher peak is held at once; with a
        hold time above 0 seconds, the held peak also takes the current one once the
        counter, counted first, passes holdSeconds x 30 pushes. With 0 or less it only
        rises. Returns whether the held peak was set. */
    bool push (float peakDb, int holdSeconds) noexcept;
};

/** The peak readout: "-inf" at -60 dB or lower, else the level with one decimal. */
juce::String peakLabelText (float heldDb);

//==============================================================================
/** The latency label: the insert latency in ms with one decimal and " ms", with
    " +" and the delay-compensation delay in ms before the unit when that is above 0
    ("1.5 +10.7 ms"). A rate of 0 or less gives an empty text. */
juce::String latencyLabelText (int insertSamples, int pdcSamples, double sampleRate);

/** The latency label's tooltip: help text "h.s.latency", then "\nInsert latency: " and
    the insert latency, then, with delay compensation above 0, "\nPDC delay added: " and
    that delay (both ms with one decimal and " ms"; the captions translated). */
juce::String latencyTooltip (int insertSamples, int pdcSamples, double sampleRate);

//==============================================================================
/** The bubble over a send knob: "-inf" at -59.5 dB or lower, "+12.0 dB" from 11.95,
    else the level with one decimal and " dB". */
juce::String sendBubbleText (float db);

/** The bubble over the input gain knob: the level with one decimal and " dB", with a "+"
    before it from 0.05 dB below the knob's maximum. */
juce::String gainBubbleText (float db, float maximumDb);

/** The side-chain tag of a filter follower: "SC", then "I" for an Instrument source
    (101..200) or "A" for an Aux source (201..300), then (source - 1) mod 100; empty
    while the follower is inactive (no source, or an amount of 0). */
juce::String filterScTag (const FilterScSettings& follower);

} // namespace ondrel
