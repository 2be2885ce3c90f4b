#include "effects/space/SpaceEffects.h"

#include "effects/framework/EffectRegistry.h"
#include "effects/space/Delay.h"
#include "effects/space/DigitalHall.h"
#include "effects/space/GateReverb.h"
#include "effects/space/NonLinReverb.h"
#include "effects/space/PlateReverb.h"
#include "effects/space/ReverbEffect.h"
#include "effects/space/VocalReverb.h"

namespace ondrel
{

void registerSpaceEffects()
{
    registerEffectCreator (5, makeReverbEffect);
    registerEffectCreator (6, makeDelay);
    registerEffectCreator (38, makeGateReverb);
    registerEffectCreator (39, makeNonLinReverb);
    registerEffectCreator (40, makeVocalReverb);
    registerEffectCreator (73, makePlateReverb);
    registerEffectCreator (81, makeDigitalHall);
}

} // namespace ondrel
