/*
 * Links effect type ids to the factory functions that the effects' own headers declare. The one
 * function hands over each factory by name beside its id, so the choice of the class behind a type
 * is made here and not in the effect classes. The Dynamic EQ takes a separate call, because it is
 * made by effects that hold an EQ and not by its type id.
 */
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

// The id in each call, not its place in the list, ties a factory to a type. A new effect needs its
// header included above and a pair of id and factory here.
void registerDynamicsEffects()
{
    // makeEqEffect and makeDucking have the same signature, no arguments and a
    // std::unique_ptr<InsertEffect> as result, so the compiler accepts them swapped. Check id and
    // factory as a pair when editing a line.
    registerEffectCreator (EffectTypeId::gate, makeGate);
    registerEffectCreator (EffectTypeId::eq, makeEqEffect);
    registerEffectCreator (EffectTypeId::compressor, makeCompressor);
    registerEffectCreator (EffectTypeId::limiter, makeLimiter);
    registerEffectCreator (EffectTypeId::multibandCompressor, makeMultibandComp);
    registerEffectCreator (EffectTypeId::ducking, makeDucking);
    registerEffectCreator (EffectTypeId::voiceDenoise, makeVoiceDenoise);
    registerEffectCreator (EffectTypeId::vuMeter, makeVuMeter);
    // The two names differ here: the id masterBusY is served by makeBusComp.
    registerEffectCreator (EffectTypeId::masterBusY, makeBusComp);
    registerEffectCreator (EffectTypeId::utility, makeUtility);
    registerEffectCreator (EffectTypeId::humRemover, makeHumRemover);
    registerEffectCreator (EffectTypeId::feedbackKiller, makeFeedbackKiller);
    registerEffectCreator (EffectTypeId::voiceChanger, makeVoiceChanger);
    registerEffectCreator (EffectTypeId::pitchCorrector, makePitchCorrector);
    registerEffectCreator (EffectTypeId::passiveEq, makePassiveEq);
    registerEffectCreator (EffectTypeId::autoWah, makeAutoWah);
    registerEffectCreator (EffectTypeId::subBooster, makeSubBooster);
    registerEffectCreator (EffectTypeId::megaphone, makeMegaphone);
    registerEffectCreator (EffectTypeId::consoleEq, makeConsoleEq);
    registerEffectCreator (EffectTypeId::bassContour, makeBassContour);
    // This call passes no id: the factory goes to a hook of its own, so the type is not entered
    // with registerEffectCreator like its neighbours.
    registerDynamicEqCreator (makeDynEqEffect);
    registerEffectCreator (EffectTypeId::expander, makeExpander);
    registerEffectCreator (EffectTypeId::compander, makeCompander);
    registerEffectCreator (EffectTypeId::deEsser, makeDeEsser);
    registerEffectCreator (EffectTypeId::sibilanceControl, makeSibilanceControl);
    registerEffectCreator (EffectTypeId::loudnessTarget, makeLoudnessTarget);
    registerEffectCreator (EffectTypeId::tempoDetector, makeTempoDetect);
    registerEffectCreator (EffectTypeId::channelStrip, makeStripG);
}

} // namespace ondrel
