#include "effects/dynamics/DynamicsEffects.h"

#include "effects/dynamics/AutoWah.h"
#include "effects/dynamics/BassContour.h"
#include "effects/dynamics/BusComp.h"
#include "effects/dynamics/Compander.h"
#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/ConsoleEq.h"
#include "effects/dynamics/DeEsser.h"
#include "effects/dynamics/Ducking.h"
#include "effects/dynamics/DynEqEffect.h"
#include "effects/dynamics/EqEffect.h"
#include "effects/dynamics/Expander.h"
#include "effects/dynamics/FeedbackKiller.h"
#include "effects/dynamics/Gate.h"
#include "effects/dynamics/HumRemover.h"
#include "effects/dynamics/Limiter.h"
#include "effects/dynamics/LoudnessTarget.h"
#include "effects/dynamics/Megaphone.h"
#include "effects/dynamics/MultibandComp.h"
#include "effects/dynamics/PassiveEq.h"
#include "effects/dynamics/PitchCorrector.h"
#include "effects/dynamics/SibilanceControl.h"
#include "effects/dynamics/StripG.h"
#include "effects/dynamics/SubBooster.h"
#include "effects/dynamics/TempoDetect.h"
#include "effects/dynamics/Utility.h"
#include "effects/dynamics/VoiceChanger.h"
#include "effects/dynamics/VoiceDenoise.h"
#include "effects/dynamics/VuMeter.h"
#include "effects/framework/EffectRegistry.h"

namespace ondrel
{

void registerDynamicsEffects()
{
    registerEffectCreator (2, makeGate);
    registerEffectCreator (3, makeEqEffect);
    registerEffectCreator (4, makeCompressor);
    registerEffectCreator (9, makeLimiter);
    registerEffectCreator (28, makeMultibandComp);
    registerEffectCreator (29, makeDucking);
    registerEffectCreator (30, makeVoiceDenoise);
    registerEffectCreator (43, makeVuMeter);
    registerEffectCreator (44, makeBusComp);
    registerEffectCreator (49, makeUtility);
    registerEffectCreator (51, makeHumRemover);
    registerEffectCreator (54, makeFeedbackKiller);
    registerEffectCreator (55, makeVoiceChanger);
    registerEffectCreator (56, makePitchCorrector);
    registerEffectCreator (57, makePassiveEq);
    registerEffectCreator (66, makeAutoWah);
    registerEffectCreator (68, makeSubBooster);
    registerEffectCreator (69, makeMegaphone);
    registerEffectCreator (72, makeConsoleEq);
    registerEffectCreator (74, makeBassContour);
    registerDynamicEqCreator (makeDynEqEffect);
    registerEffectCreator (16, makeExpander);
    registerEffectCreator (10, makeCompander);
    registerEffectCreator (11, makeDeEsser);
    registerEffectCreator (79, makeSibilanceControl);
    registerEffectCreator (52, makeLoudnessTarget);
    registerEffectCreator (12, makeTempoDetect);
    registerEffectCreator (42, makeStripG);
}

} // namespace ondrel
