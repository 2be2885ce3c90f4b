#pragma once

#include "platform/Clock.h"

namespace ondrel
{

/** A point in time some milliseconds after its creation, read from a Clock. Any thread. */
class Deadline
{
public:
    Deadline (const Clock& c, double millisFromNow) noexcept
        : clock (&c), due (c.millisecondCounterHiRes() + millisFromNow) {}

    bool expired() const noexcept { return clock->millisecondCounterHiRes() >= due; }
    double millisLeft() const noexcept { return due - clock->millisecondCounterHiRes(); }

private:
    const Clock* clock;
    double due;
};

} // namespace ondrel
