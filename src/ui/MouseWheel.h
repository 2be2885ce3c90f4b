#pragma once

#include "platform/Clock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    Whether the horizontal part of a wheel gesture dominates. The first event after
    a pause of more than 150 ms (or after the clock went back) decides; the rest of the
    gesture keeps that answer.
    One answer shared by every caller. Message thread.
*/
bool wheelDirectionHint (const juce::MouseWheelDetails& wheel, const Clock& clock = Clock::system());

/** Forgets the gesture wheelDirectionHint follows: the next event decides anew (a test that
    brings its own clock starts from here). Message thread. */
void resetWheelDirectionHint();

/** Whether wheel directions are reversed (the "reverseWheel" setting). Any thread. */
bool reverseWheelEnabled() noexcept;

/** Sets the process-wide reversed-wheel flag; the mixer sets it from its settings. Any thread. */
void setReverseWheelEnabled (bool shouldReverse) noexcept;

} // namespace ondrel
