#include "effects/dynamics/DynamicsEffects.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/Gate.h"
#include "effects/dynamics/Limiter.h"
#include "effects/framework/EffectRegistry.h"

namespace ondrel
{

void registerDynamicsEffects()
{
    registerEffectCreator (2, makeGate);
    registerEffectCreator (3, makeEqEffect);
    registerEffectCreator (4, makeCompressor);
    registerEffectCreator (9, makeLimiter);
}

} // namespace ondrel
