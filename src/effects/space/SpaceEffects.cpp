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

void registerSpaceEffects()
{
    registerEffectCreator (5, makeReverbEffect);
    registerEffectCreator (6, makeDelay);
    registerEffectCreator (17, makeHarmonizer);
    registerEffectCreator (32, makeTransposerEffect);
    registerEffectCreator (38, makeGateReverb);
    registerEffectCreator (39, makeNonLinReverb);
    registerEffectCreator (40, makeVocalReverb);
    registerEffectCreator (73, makePlateReverb);
    registerEffectCreator (81, makeDigitalHall);

    registerEffectCreator (7, makeChorus);
    registerEffectCreator (80, makeDimensionChorus);
    registerEffectCreator (18, makeAutoPan);
    registerEffectCreator (26, makeTremolo);
    registerEffectCreator (21, makePhaser);
    registerEffectCreator (22, makeFlanger);
    registerEffectCreator (20, makeEnvShaper);

    registerEffectCreator (46, makeTapeStop);
    registerEffectCreator (23, makeDistortion);
    registerEffectCreator (24, makeSaturator);
    registerEffectCreator (25, makeAnalogWarmer);
    registerEffectCreator (33, makeEq32Effect);
    registerEffectCreator (45, makeVinylNoise);
    registerEffectCreator (27, makeTestTone);

    registerEffectCreator (13, makeMeter);
    registerEffectCreator (14, makeSpectrum);
    registerEffectCreator (31, createCableOutEffect);
    registerEffectCreator (50, makeLipSync);
    registerEffectCreator (60, makeSampleDelay);
}

} // namespace ondrel
