#pragma once

#include "pads/RetroRecorder.h"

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
    The player of recorded takes. The engine asks it for one stereo block at the start
    of every audio block and puts it into the Player source (and the player's direct
    outputs); the recorder window and the main window's transport load, start, stop,
    seek and set the volume.

    Playback resamples linearly from the take's rate to the device rate and fades in and
    out over 256 samples on every start and stop; reaching the end cuts to silence and
    clears `playing`.

    The loaded take is owned by `take` on the message thread and published to the audio
    thread through `liveTake`; a replaced take is freed on the message thread once a block
    has taken up the load that replaced it, or 3000 ms later (no block runs), far longer
    than any block that may still read it.
*/
class RetroPlayer
{
public:
    using Take = RetroRecorder::Take;

    /** A player whose delayed frees are timed by the clock. */
    explicit RetroPlayer (Clock& clock = Clock::system());
    ~RetroPlayer();

    /** Stops, clears the seek request and the position, and loads the take (an empty
        pointer unloads); the previous take is freed once a block took up the load, at
        the latest 3000 ms later. Message thread. */
    void load (std::shared_ptr<const Take> newTake);

    /** Starts playing the loaded take, from the start when it stands within 2 frames of
        its end; nothing without a take. Message thread. */
    void play();

    /** Stops (pauses): the sound fades out and the position stays. Any thread. */
    void stop() noexcept { playing.store (false); }

    /** Moves to `seconds` into the take, clamped to its frames (0 for a take shorter than
        2 frames); nothing without a take. Message thread. */
    void seek (double seconds);

    /** The play position in seconds; 0 without a take or with a rate <= 0. Message thread. */
    double positionSeconds() const;

    /** Whether a take is loaded and playing. Message thread. */
    bool isPlayingTake() const noexcept { return take != nullptr && playing.load(); }

    /** Zeroes left and right for n frames, then renders the loaded take into them at
        the device rate (48000 when it is not above 0). Audio thread: no allocation, lock
        or wait. */
    void render (float* left, float* right, int n, double deviceRate) noexcept;

    /** Frees the replaced takes that no block can read any more (a block took up a later
        load) or that are at least 3000 ms old by the clock; a timer on the message thread
        calls it every 250 ms while takes wait. Message thread. */
    void releaseOldTakes();

    /** Replaced takes that are not freed yet. Message thread. */
    int retiredTakeCount() const noexcept { return (int) retired.size(); }

    /** The gain of the volume slider's dB: 10^(dB / 20) above -60 dB, else 0. */
    static float gainOfDecibels (double dB) noexcept;

    /** The slider's dB for a gain: 20 log10 (gain), -60 for 0 and below, at most +6. */
    static double decibelsOfGain (float gain) noexcept;

    /** Output gain (linear); set by the recorder window, read by every block. */
    std::atomic<float> volume { 1.0f };
    /** The loaded take; empty when none. Message thread. */
    std::shared_ptr<const Take> take;
    /** The take published to the audio thread (the same object as `take`). */
    std::atomic<const Take*> liveTake { nullptr };
    /** Whether the take plays; clearing it stops playback. */
    std::atomic<bool> playing { false };
    /** A position (frames) the audio thread takes up at its next block; -1 = none. */
    std::atomic<int> seekRequest { -1 };
    /** The play position shown to the user, in frames. */
    std::atomic<int> positionFrames { 0 };

private:
    struct Retired
    {
        std::shared_ptr<const Take> take;
        std::uint32_t since = 0;
        /** The load that replaced it. */
        std::uint32_t replacedAt = 0;
    };

    struct Reaper : juce::Timer
    {
        explicit Reaper (RetroPlayer& p) : owner (p) {}
        void timerCallback() override { owner.releaseOldTakes(); }
        RetroPlayer& owner;
    };

    Clock& clock;
    /** Counts loads, so the audio thread also sees a new take at an old take's address. */
    std::atomic<std::uint32_t> loads { 0 };
    /** The last load a block took up (written by the audio thread). */
    std::atomic<std::uint32_t> renderedLoad { 0 };
    std::vector<Retired> retired;
    Reaper reaper { *this };

    // The audio thread's own.
    const Take* renderTake = nullptr;
    std::uint32_t renderLoad = 0;
    double renderPos = 0.0;
    float fade = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroPlayer)
};

} // namespace ondrel
