#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

    /** Adds the loaded take into left and right for n frames at the device rate; empty
        while no take is loaded. Set only while no device runs. */
    std::function<void (float* left, float* right, int n, double deviceRate)> renderTake;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroPlayer)
};

} // namespace ondrel
