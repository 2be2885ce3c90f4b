#pragma once

namespace ondrel
{

/** Installs the creators of the time, space and modulation effects in the effect
    registry. Called once at start and by test fixtures; calling it again changes nothing.
    Message thread. */
void registerSpaceEffects();

} // namespace ondrel
