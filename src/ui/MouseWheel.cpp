/*
 * Holds the wheel state shared across the process: the reverse flag, and the direction chosen for
 * the current gesture.
 */
#include "ui/MouseWheel.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace ondrel
{

namespace
{
// Relaxed access is enough because the flag guards no other data.
std::atomic<bool> reverseWheel { false };

struct DirectionHint
{
    double lastTime = 0.0;
    bool horizontal = false;
    bool called = false;
};

DirectionHint& hint()
{
    static DirectionHint h;
    return h;
}

// A pause longer than this starts a new gesture, which decides the direction anew.
constexpr double gesturePauseMs = 150.0;
} // namespace

bool wheelDirectionHint (const juce::MouseWheelDetails& wheel, const Clock& clock)
{
    auto& h = hint();
    const auto now = clock.millisecondCounterHiRes();
    const auto elapsed = now - h.lastTime;
    // Stored on every event, so the pause is measured from the previous event: a long gesture with
    // events 40 ms apart keeps its first answer.
    h.lastTime = now;
    const auto wasCalled = std::exchange (h.called, true);

    if (! wasCalled || elapsed > gesturePauseMs || elapsed < 0.0)
        h.horizontal = std::abs (wheel.deltaX) > std::abs (wheel.deltaY);

    return h.horizontal;
}

void resetWheelDirectionHint()
{
    hint() = {};
}

bool reverseWheelEnabled() noexcept
{
    return reverseWheel.load (std::memory_order_relaxed);
}

void setReverseWheelEnabled (bool shouldReverse) noexcept
{
    reverseWheel.store (shouldReverse, std::memory_order_relaxed);
}

} // namespace ondrel
