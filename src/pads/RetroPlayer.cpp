#include "pads/RetroPlayer.h"

#include <algorithm>

namespace ondrel
{

void RetroPlayer::render (float* left, float* right, int n, double deviceRate) noexcept
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;

    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    if (renderTake)
        renderTake (left, right, n, deviceRate);
}

void RetroPlayer::play()
{
    if (take == nullptr)
        return;

    if (positionFrames.load() >= take->buffer.getNumSamples() - 2)
    {
        seekRequest.store (0);
        positionFrames.store (0);
    }

    playing.store (true);
}

} // namespace ondrel
