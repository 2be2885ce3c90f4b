#pragma once

#include "effects/framework/InsertEffect.h"

#include <memory>

namespace ondrel
{

//==============================================================================
/*
    How the insert slots make and let go of effects. Message thread.
*/

/** A new effect of a built-in type id, prepared at the running engine's rate and block
    size when an engine exists; null when the id makes nothing. */
std::unique_ptr<InsertEffect> createPreparedEffect (int typeId);

/** Hands an effect the audio thread may still use to the engine's retire list, or deletes
    it at once when no engine exists. */
void retireEffect (std::unique_ptr<InsertEffect> effect);

/** Whether a removed effect of this type rings out when it was not bypassed: its row in
    the registry's table says so (the Reverb, Delay, Gate Reverb, Non-Lin Reverb and Vocal
    Reverb). */
bool hasRingingTail (int typeId) noexcept;

} // namespace ondrel
