#pragma once

#include "effects/framework/InsertEffect.h"

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

namespace ondrel::test
{

/** Runs `samples` frames of `signal` (frame index -> value, the same on both channels)
    through the effect in blocks of 512, as the engine would. */
template <typename Signal>
void feedEffect (InsertEffect& effect, int samples, Signal signal)
{
    std::vector<float> left (512), right (512);

    for (int done = 0; done < samples;)
    {
        const int n = std::min (512, samples - done);

        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) signal (done + i);

        effect.process (left.data(), right.data(), n);
        done += n;
    }
}

/** A sine of `amplitude` at `hertz` sampled at `rate`. */
inline auto sineAt (double hertz, double amplitude, double rate = 48000.0)
{
    return [=] (int i) { return amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hertz * i / rate); };
}

/** White noise of `amplitude`, the same for the same seed. */
inline auto whiteNoise (double amplitude, juce::int64 seed = 78)
{
    return [amplitude, random = juce::Random (seed)] (int) mutable { return amplitude * (2.0 * random.nextDouble() - 1.0); };
}

/** Clicks `button` as a user's click does (the click arrives through the message loop)
    and returns once its click has been handled. Tests that count ticks stop the
    editor's timer first, since the loop runs it too. */
inline bool clickButtonNow (juce::Button& button)
{
    bool handled = false;
    auto previous = button.onClick;
    button.onClick = [&handled, &previous]
    {
        handled = true;

        if (previous)
            previous();
    };
    button.triggerClick();
    const bool done = runMessageLoopUntil ([&handled] { return handled; }, 3000);
    button.onClick = previous;
    return done;
}

} // namespace ondrel::test
