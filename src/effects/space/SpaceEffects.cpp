/*
 * Pairs each effect type id of this family with the function that creates it. The registration
 * call is handed the function itself, so no effect is constructed by the code here. Adding an
 * effect takes its header above and one line in the list below.
 */
#include "effects/space/SpaceEffects.h"

#include "effects/framework/EffectRegistry.h"
#include "effects/space/AnalogWarmer.h"
#include "effects/space/AutoPan.h"
#include "effects/space/CableOutEffect.h"
#include "effects/space/Chorus.h"
#include "effects/space/Delay.h"
#include "effects/space/DigitalHall.h"
#include "effects/space/DimensionChorus.h"
#include "effects/space/Distortion.h"
#include "effects/space/EnvShaper.h"
#include "effects/space/Eq32Effect.h"
#include "effects/space/Flanger.h"
#include "effects/space/GateReverb.h"
#include "effects/space/Harmonizer.h"
#include "effects/space/LipSync.h"
#include "effects/space/Meter.h"
#include "effects/space/NonLinReverb.h"
#include "effects/space/Phaser.h"
#include "effects/space/PlateReverb.h"
#include "effects/space/ReverbEffect.h"
#include "effects/space/SampleDelay.h"
#include "effects/space/Saturator.h"
#include "effects/space/Spectrum.h"
#include "effects/space/TapeStop.h"
#include "effects/space/TestTone.h"
#include "effects/space/TransposerEffect.h"
#include "effects/space/Tremolo.h"
#include "effects/space/VinylNoise.h"
#include "effects/space/VocalReverb.h"

namespace ondrel
{

// The compiler does not check the pairing: factories such as makeReverbEffect and makeSampleDelay
// share one signature, so swapping them would still compile and give the wrong effect for an id.
// Each id should match the one the effect's class passes to BuiltInInsertEffect, as ReverbEffect
// does with EffectTypeId::reverb.
void registerSpaceEffects()
{
    registerEffectCreator (EffectTypeId::reverb, makeReverbEffect);
    registerEffectCreator (EffectTypeId::delay, makeDelay);
    registerEffectCreator (EffectTypeId::harmonizer, makeHarmonizer);
    registerEffectCreator (EffectTypeId::transposer, makeTransposerEffect);
    registerEffectCreator (EffectTypeId::gateReverb, makeGateReverb);
    registerEffectCreator (EffectTypeId::nonLinReverb, makeNonLinReverb);
    registerEffectCreator (EffectTypeId::vocalReverb, makeVocalReverb);
    // Uses makePlateReverb and not newPlateReverb, because it returns the InsertEffect pointer
    // that the neighbouring factories also return.
    registerEffectCreator (EffectTypeId::plateReverb, makePlateReverb);
    registerEffectCreator (EffectTypeId::digitalHall, makeDigitalHall);

    registerEffectCreator (EffectTypeId::chorus, makeChorus);
    registerEffectCreator (EffectTypeId::dimensionChorus, makeDimensionChorus);
    registerEffectCreator (EffectTypeId::autoPan, makeAutoPan);
    registerEffectCreator (EffectTypeId::tremolo, makeTremolo);
    registerEffectCreator (EffectTypeId::phaser, makePhaser);
    registerEffectCreator (EffectTypeId::flanger, makeFlanger);
    registerEffectCreator (EffectTypeId::envShaper, makeEnvShaper);

    registerEffectCreator (EffectTypeId::tapeStop, makeTapeStop);
    registerEffectCreator (EffectTypeId::distortion, makeDistortion);
    registerEffectCreator (EffectTypeId::saturator, makeSaturator);
    registerEffectCreator (EffectTypeId::analogWarmer, makeAnalogWarmer);
    registerEffectCreator (EffectTypeId::eq32, makeEq32Effect);
    registerEffectCreator (EffectTypeId::vinylNoise, makeVinylNoise);
    registerEffectCreator (EffectTypeId::testTone, makeTestTone);

    registerEffectCreator (EffectTypeId::meter, makeMeter);
    registerEffectCreator (EffectTypeId::spectrum, makeSpectrum);
    // The id and the factory go by different names here, so a search for one does not find the
    // other; the same holds for lipSyncDelay and makeLipSync.
    registerEffectCreator (EffectTypeId::outputRouter, createCableOutEffect);
    registerEffectCreator (EffectTypeId::lipSyncDelay, makeLipSync);
    registerEffectCreator (EffectTypeId::sampleDelay, makeSampleDelay);
}

} // namespace ondrel
