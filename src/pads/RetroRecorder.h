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
    The recorder of the recent past, as far as the audio engine uses it: a ring of
    304 seconds of stereo audio that the engine feeds every block. Takes, saving and the
    waveform come with the recorder's own code.
*/
class RetroRecorder
{
public:
    /** One ring of the recent past. */
    struct Ring
    {
        explicit Ring (std::int32_t lengthInFrames);
        ~Ring();

    private:
        float* storage;

    public:
        /** Length in frames. */
        const std::int32_t length;
        /** The two channels, length samples each. */
        float* const left;
        float* const right;
        /** Frames written so far. */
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

    /** A recorder whose delayed frees are timed by the clock. */
    explicit RetroRecorder (Clock& clock = Clock::system());
    ~RetroRecorder();

    /** Appends n frames (right = left when null) at the write counter, wrapping at the
        ring's end; nothing without a ring, without left or for n <= 0. Audio thread. */
    void write (const float* left, const float* right, int n) noexcept;

    /** Builds a fresh ring of ceil(rate × 304) frames when enabled and rate > 1000,
        otherwise removes the ring; the old ring is freed on the message thread 3000 ms
        later by the clock (or when the recorder is destroyed). Message thread. */
    void rebuild();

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

    /** Up to `seconds` of the newest audio of the ring, as a take of its own (empty
        when nothing was recorded). Message thread. */
    std::shared_ptr<Take> snapshot (double seconds) const;

    /** Replaced rings that are not freed yet. Message thread. */
    int retiredRingCount() const noexcept { return (int) retired.size(); }

    /** The current ring, or null. */
    std::atomic<Ring*> ring { nullptr };
    /** Recording on or off. */
    std::atomic<bool> enabled { true };
    /** 0 = Master 1 after its fader, >= 1 a side-chain source number, < 0 nothing. */
    std::atomic<std::int32_t> source { 0 };
    /** The device rate in Hz, set by the engine at device start. */
    double rate = 48000.0;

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

    void freeRetiredRings (bool all);

    Clock& clock;
    std::unique_ptr<Ring> current;
    std::vector<Retired> retired;
    Reaper reaper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroRecorder)
};

} // namespace ondrel
