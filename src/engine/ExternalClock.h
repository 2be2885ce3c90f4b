#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/**
    Follows an external clock on one MIDI input: MIDI beat clock (24 ticks per quarter
    note, start, continue, stop, song position) or MIDI time code (quarter frames and
    full-frame messages), turning it into a tempo and a position. Times are the
    high-resolution millisecond counter.
*/
class ExternalClock
{
public:
    ExternalClock() = default;

    /** Chooses the input: "mtc:<id>" selects time code on <id>, any other name beat clock
        on that name; an empty name returns to the internal clock. Message thread. */
    void setPort (const juce::String& name);

    /** Takes one message of the clock's input at time nowMs. MIDI input thread. */
    void handleMessage (const juce::MidiMessage& message, double nowMs) noexcept;

    /** A message arrived less than 250 ms (time code) or 500 ms (beat clock) ago. */
    bool isFresh (double nowMs) const noexcept;

    /** Enabled, running (or time code) and fresh. */
    bool isLocked (double nowMs) const noexcept;

    //==============================================================================
    static constexpr int numIntervals = 48;
    static constexpr int intervalsForTempo = 12;

    juce::String port;
    juce::String chosenName;
    std::atomic<bool> timeCode { false };
    /** Last complete time-code position, seconds. */
    std::atomic<double> position { 0.0 };
    /** When the position was set, ms. */
    std::atomic<double> positionTime { 0.0 };
    /** Last 4-bit value of each quarter-frame type (MIDI thread only). */
    std::array<int, 8> quarterFrames {};
    std::atomic<bool> enabled { false };
    std::atomic<bool> running { false };
    /** Beat-clock ticks since Start, or set by a song position. */
    std::atomic<std::int64_t> ticks { 0 };
    /** Time of the last timing clock or quarter frame, ms; 0 = none yet. */
    std::atomic<double> lastMessageTime { 0.0 };
    /** Tempo measured from the tick intervals, BPM. */
    std::atomic<float> clockTempo { 120.0f };
    /** The most recent tick intervals, ms (MIDI thread only). */
    std::array<double, numIntervals> intervals {};
    std::atomic<int> writePosition { 0 };
    std::atomic<int> count { 0 };

private:
    void handleBeatClock (const juce::uint8* data, int size, double nowMs) noexcept;
    void handleTimeCode (const juce::uint8* data, int size, double nowMs) noexcept;
    void setRunning (bool isRunning) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalClock)
};

} // namespace ondrel
