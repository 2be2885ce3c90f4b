#pragma once

#include "pads/RetroRecorder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    The player of recorded takes, as far as the audio engine uses it: rendered once
    per block into the engine's Player source. Loading and playing takes comes with the
    player's own code; until then it renders silence.
*/
class RetroPlayer
{
public:
    RetroPlayer() = default;

    /** Zeroes left and right for n frames, then renders the loaded take. Audio thread. */
    void render (float* left, float* right, int n, double deviceRate) noexcept;

    /** Starts playing the loaded take, from the start when it stands within 2 frames of
        its end; nothing without a take. Message thread. */
    void play();

    /** The loaded take; empty when none. Message thread. */
    std::shared_ptr<const RetroRecorder::Take> take;
    /** Whether the take plays; clearing it stops playback. */
    std::atomic<bool> playing { false };
    /** A position (frames) the audio thread takes up at its next block; -1 = none. */
    std::atomic<int> seekRequest { -1 };
    /** The play position shown to the user, in frames. */
    std::atomic<int> positionFrames { 0 };

    /** Adds the loaded take into left and right for n frames at the device rate; empty
        while no take is loaded. Set only while no device runs. */
    std::function<void (float* left, float* right, int n, double deviceRate)> renderTake;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroPlayer)
};

} // namespace ondrel
