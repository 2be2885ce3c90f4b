#pragma once

// The registration functions of every effect library, each `void f()` in namespace ondrel.
// A new library joins with one X (...) line here; CMakeLists.txt links it once it exists.
#define ONDREL_EFFECT_LIBRARIES(X) \
    X (registerDynamicsEffects) \
    X (registerSpaceEffects) \
    X (registerFxChainEffect) \
    /* new libraries above this line */

namespace ondrel
{
#define ONDREL_DECLARE_REGISTRATION(f) void f();
ONDREL_EFFECT_LIBRARIES (ONDREL_DECLARE_REGISTRATION)
#undef ONDREL_DECLARE_REGISTRATION

/** Calls every effect library's registration function. */
inline void registerEveryEffectLibrary()
{
#define ONDREL_CALL_REGISTRATION(f) f();
    ONDREL_EFFECT_LIBRARIES (ONDREL_CALL_REGISTRATION)
#undef ONDREL_CALL_REGISTRATION
}
} // namespace ondrel
