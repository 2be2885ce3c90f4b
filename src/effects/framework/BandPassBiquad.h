#pragma once

#include "effects/framework/Biquad.h"

namespace ondrel
{

//==============================================================================
/**
    A band-pass biquad with 0 dB peak gain (Audio EQ Cookbook), normalised by a0, in
    transposed direct form II. designBandPass caches the frequency and Q it was last
    designed for. Used by the Voice Changer's noise and the De-esser, on the audio thread.
*/
struct BandPassBiquad : Biquad
{
    double lastFrequency = -1.0, lastQ = -1.0;

    /** Clears the state and forgets the design, so the next designBandPass recomputes. */
    void reset() noexcept;
};

/** Designs a band-pass at centreHz with q for sampleRate (Hz); does nothing when frequency and Q are unchanged. Audio thread, no allocation. */
void designBandPass (BandPassBiquad& filter, double centreHz, double q, double sampleRate) noexcept;

} // namespace ondrel
