#pragma once

namespace ondrel
{

//==============================================================================
/** The colour effects' DC blocker: d = y - previous y + 0.995 x previous d. One channel;
    audio thread, no allocation. */
struct DcBlocker
{
    static constexpr double pole = 0.995;

    double lastInput = 0.0;
    double lastOutput = 0.0;

    /** Forgets the history; restInput is the value the input rests at (the shaped value of
        silence), so that silence stays silent. */
    void reset (double restInput = 0.0) noexcept
    {
        lastInput = restInput;
        lastOutput = 0.0;
    }

    double process (double y) noexcept
    {
        lastOutput = y - lastInput + pole * lastOutput;
        lastInput = y;
        return lastOutput;
    }
};

//==============================================================================
/** A one-pole low-pass, state += (x - state) x c, with c from onePoleCoefficient. One
    channel; audio thread, no allocation. */
struct OnePoleLowPass
{
    double state = 0.0;

    void reset() noexcept { state = 0.0; }

    double process (double x, double c) noexcept
    {
        state += (x - state) * c;
        return state;
    }
};

} // namespace ondrel
