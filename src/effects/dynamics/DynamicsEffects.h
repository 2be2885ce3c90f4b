#pragma once

namespace ondrel
{

/** Installs the creators of the dynamics and tone effects in the effect registry (one line
    per effect). Called once at start by the application and by test fixtures; calling it
    again changes nothing. Message thread. */
void registerDynamicsEffects();

} // namespace ondrel
