#pragma once

#include "effects/framework/InsertEffect.h"

#include <algorithm>
#include <cmath>

namespace ondrel
{

//==============================================================================
/** The exponent of tapeStopCurve for a "Curve" value c: 2^(c / 50). Any thread. */
inline float tapeStopCurveExponent (float curve) noexcept
{
    return std::exp2 (curve / 50.0f);
}

/** tapeStopCurve with its exponent worked out beforehand (tapeStopCurveExponent). */
inline float tapeStopSpeed (float progress, float exponent) noexcept
{
    return 1.0f - std::pow (std::clamp (progress, 0.0f, 1.0f), exponent);
}

/** The speed of a tape stop ramp at progress x (0..1, clamped) for a "Curve" value c
    (-100..100): 1 - x^(2^(c / 50)). 0 gives a straight ramp; positive values fall slowly
    at first and fast at the end, negative ones the opposite. Any thread. */
inline float tapeStopCurve (float progress, float curve) noexcept
{
    return tapeStopSpeed (progress, tapeStopCurveExponent (curve));
}

//==============================================================================
/**
    What the tape-stop editor reads of the Tape Stop insert: the speed, the stop cycle's
    state and the time spent in the cycle. The effect publishes them in meterValues 0, 1
    and 2 after every block, each written whole, so these reads need no lock. Message thread.
*/
class TapeStopEffect : public InsertEffect
{
public:
    /** The states of the stop cycle, as published. */
    enum State { running = 0, stopping = 1, stopped = 2, starting = 3, recovering = 4 };

    /** The playback speed, 1 = normal, 0 = standing still. */
    virtual float currentSpeed() const = 0;

    /** The state of the stop cycle (State). */
    virtual int currentState() const = 0;

    /** Seconds into the stop cycle: 0 while running, then through the stop ramp, the hold
        and the start ramp. */
    virtual float cycleSeconds() const = 0;
};

} // namespace ondrel
