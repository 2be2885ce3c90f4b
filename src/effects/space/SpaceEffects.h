#pragma once

namespace ondrel
{

/** Installs the creators of the time and space effects (delays, reverbs) in the effect
    registry. Called once at start and by test fixtures; calling it again changes nothing.
    Message thread. */
void registerSpaceEffects();

} // namespace ondrel
