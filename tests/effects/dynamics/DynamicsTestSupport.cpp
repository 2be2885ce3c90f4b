/*
 * Registers the dynamics effects before each test and resets the beat clock before and after it.
 */
#include "DynamicsTestSupport.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "engine/BeatClock.h"

namespace ondrel::test
{

DynamicsTest::DynamicsTest()
{
    registerDynamicsEffects();
    beatClock::resetToDefaults();
}

DynamicsTest::~DynamicsTest()
{
    beatClock::resetToDefaults();
}

} // namespace ondrel::test
