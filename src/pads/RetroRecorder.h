#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The recorder of the recent past ("Retrospective Record"): a ring of 304 seconds of
    one stereo mixer signal that the engine feeds every block on the audio thread.

    Two kinds of reader take audio out of it on the message thread: `snapshot`, the
    newest seconds (at most 300) as a take of its own, and `readFrom`, a streaming
    reader that moves the frames written since its position (the take recorder). Both
    keep a margin from the frames the writer overwrites next, and report frames they may
    have lost instead of handing out audio of the wrong pass.

    A replaced ring lives 3000 ms longer, so a block that still writes it and a reader
    that still copies from it have finished with it; it is freed on the message thread.
*/
class RetroRecorder
{
public:
    /** One ring of the recent past, made by every rebuild and never cleared. */
    struct Ring
    {
        /** Throws std::bad_alloc when the storage cannot be had. */
        Ring (std::int32_t lengthInFrames, double sampleRateOfRing);
        ~Ring();

    private:
        float* storage;

    public:
        /** The recorder's rate when the ring was made. */
        const double sampleRate;
        /** Length in frames: ceil (sampleRate x 304). */
        const std::int32_t length;
        /** The two channels, length samples each. */
        float* const left;
        float* const right;
        /** Frames written since the ring was made (frame k lies at k mod length);
            stored after the samples of a block (release), loaded by readers (acquire). */
        std::atomic<std::int64_t> writeCounter { 0 };

        JUCE_DECLARE_NON_COPYABLE (Ring)
    };

    /** A piece of recorded audio: a stereo buffer and its rate (0 when empty). */
    struct Take
    {
        juce::AudioBuffer<float> buffer { 2, 0 };
        double sampleRate = 0.0;
    };

    static constexpr double secondsKept = 304.0;
    /** The longest snapshot. */
    static constexpr double snapshotSecondsLimit = 300.0;

    /** A recorder whose delayed frees are timed by the clock. */
    explicit RetroRecorder (Clock& clock = Clock::system());
    ~RetroRecorder();

    /** Appends n frames (right = left when null) at the write counter, wrapping at the
        ring's end; nothing without a ring, without left or for n <= 0. Audio thread. */
    void write (const float* left, const float* right, int n) noexcept;

    /** Builds a fresh, empty ring of ceil (rate x 304) frames when enabled and rate >
        1000, otherwise removes the ring. When the ring cannot be allocated there is no
        ring and `ringAllocationFailed` answers true until the next rebuild. The old ring
        is handed to the message thread (posted, when called on another thread) and freed
        there 3000 ms later by the clock. Any thread, one at a time. */
    void rebuild();

    /** The device rate at device start. A new rate rebuilds; the same rate keeps the
        ring and what it holds (a JACK device restarts on every change of its port
        connections), unless a ring is missing that should be there or the other way
        round. Called by the engine under its lock. */
    void setSampleRate (double newRate);

    /** Frees the replaced rings that are at least 3000 ms old by the clock; a timer on
        the message thread calls it every 250 ms while rings wait. Message thread. */
    void freeOldRings();

    /** Whether the timer that frees old rings runs. Message thread. */
    bool isWaitingToFreeRings() const noexcept { return reaper.isTimerRunning(); }

    /** Switches recording on or off; rebuilds when the state changed. Message thread. */
    void setEnabled (bool on);

    /** Whether recording is on. Any thread. */
    bool isEnabled() const noexcept { return enabled.load(); }

    /** Sets the recorded source code; rebuilds when it changed. Message thread. */
    void setSource (int code);

    /** The device rate (0 before it is known). Any thread. */
    double sampleRate() const noexcept { return rate.load(); }

    /** Frames written into the current ring; 0 without a ring. Any thread. */
    std::int64_t writtenFrames() const noexcept;

    /** Whether the last rebuild wanted a ring but could not allocate it. Any thread. */
    bool ringAllocationFailed() const noexcept { return allocationFailed.load(); }

    /** The streaming reader: copies the frames written from `readPosition` on (at most
        the destination's length) into channels 0 and 1 of the destination from its
        start, advances the position and returns the frames copied. A position ahead of
        the writer (a rebuilt ring) is moved to it and gives 0 frames; one that fell more
        than the ring minus half a second behind is moved up to that point. `gap` tells
        whether frames were lost, or may have been overwritten while they were copied.
        0 without a ring or for a destination of fewer than 2 channels. Message thread. */
    int readFrom (std::int64_t& readPosition, juce::AudioBuffer<float>& destination, bool& gap) const;

    /** Up to `seconds` (at most 300) of the newest audio of the ring, in order, as a take
        of its own at the ring's rate; empty without a ring, for seconds <= 0, or when the
        memory for it cannot be had. Frames that the writer may have overwritten while
        they were copied are dropped from the front. Message thread. */
    std::shared_ptr<Take> snapshot (double seconds) const;

    /** Replaced rings that the message thread holds and has not freed yet. Message thread. */
    int retiredRingCount() const noexcept { return (int) retired.size(); }

    /** The current ring, or null. */
    std::atomic<Ring*> ring { nullptr };
    /** Recording on or off. */
    std::atomic<bool> enabled { true };
    /** 0 = Master 1 after its fader, 1..4999 a channel, 5001..5384 a bus, < 0 nothing. */
    std::atomic<std::int32_t> source { 0 };
    /** The device rate in Hz, set at device start (48000 until a device has started). */
    std::atomic<double> rate { 48000.0 };

private:
    struct Retired
    {
        std::unique_ptr<Ring> ring;
        std::uint32_t since = 0;
    };

    /** Frees the replaced rings once they are old enough. */
    struct Reaper : juce::Timer
    {
        explicit Reaper (RetroRecorder& r) : owner (r) {}
        void timerCallback() override;
        RetroRecorder& owner;
    };

    Ring* makeRing();
    void retire (Ring* old);
    void keepRetired (std::unique_ptr<Ring> old);
    void freeRetiredRings (bool all);

    Clock& clock;
    std::atomic<bool> allocationFailed { false };
    std::vector<Retired> retired;
    Reaper reaper { *this };
    /** Lets a ring posted from another thread find the recorder, or find it gone. */
    std::shared_ptr<RetroRecorder*> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroRecorder)
};

} // namespace ondrel
