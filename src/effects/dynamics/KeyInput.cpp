/*
 * Sets up or clears the key's high-pass and low-pass once per block, and records which are on for
 * the per-sample filter.
 */
#include "effects/dynamics/KeyInput.h"

namespace ondrel
{

namespace
{
    // Handles one filter for both channels and returns its on flag for the caller to store.
    bool setUpSections (Biquad* sections, bool on, bool highPass, float cutoffHz, double sampleRate) noexcept
    {
        // The channels share a cutoff but need separate filter states.
        for (int c = 0; c < 2; ++c)
        {
            if (on)
                sections[c].setLowOrHighPass (highPass, cutoffHz, sampleRate, KeyFilters::q);
            else
                sections[c].reset();
        }

        return on;
    }
}

void KeyFilters::update (float highPassHz, float lowPassHz, double sampleRate) noexcept
{
    hpOn = setUpSections (highPass, highPassHz > highPassOffAtOrBelowHz, true, highPassHz, sampleRate);
    lpOn = setUpSections (lowPass, lowPassHz < lowPassOffAtOrAboveHz, false, lowPassHz, sampleRate);
}

void KeyFilters::reset() noexcept
{
    for (auto* f : { &highPass[0], &highPass[1], &lowPass[0], &lowPass[1] })
        f->reset();

    // Both filters stay bypassed until the next update.
    hpOn = lpOn = false;
}

} // namespace ondrel
