#pragma once

#include "EffectHarness.h"

#include "effects/framework/InsertEffect.h"

#include <memory>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/*
    The dynamics effects as they were first written, sample by sample with std::log10 and
    std::exp, kept as references for the optimised effects: each reads its settings from a
    live effect of its type and keeps a state of its own, so that both can run the same
    blocks side by side.
*/
class ReferenceDynamics
{
public:
    virtual ~ReferenceDynamics() = default;

    /** Clears the state for this rate, as prepare and reset do. */
    virtual void prepare (double sampleRate) = 0;

    /** One block in place with the settings of `settings` (null key channels: the own
        input); returns the meter value the effect would publish. */
    virtual float process (const InsertEffect& settings, float* left, float* right, const float* keyLeft,
                           const float* keyRight, int numSamples) = 0;
};

/** The reference of an effect type id, or null when there is none. */
std::unique_ptr<ReferenceDynamics> makeReferenceDynamics (int typeId);

//==============================================================================
/** A 60 s (or other) speech-like stereo signal at a rate: syllables of voiced harmonics and
    hiss in phrases with pauses, levels from -45 to -6 dBFS, a floor of noise at -70 dBFS,
    and every few seconds a short burst near full scale. Seeded and repeatable. */
Stereo speechWithBursts (double seconds, double rate, std::uint32_t seed);

} // namespace ondrel::test
