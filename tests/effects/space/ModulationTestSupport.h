#pragma once

#include "SpaceTestSupport.h"

#include "engine/BeatClock.h"
#include "engine/ExternalClock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ondrel::test
{

/** Starts every test from the beat clock's start values (120 BPM, beat 0, transport
    running) and leaves them so. */
class BeatClockFixture : public ::testing::Test
{
protected:
    void SetUp() override { beatClock::resetToDefaults(); }
    void TearDown() override { beatClock::resetToDefaults(); }
};

/** Processes io in place in blocks of `block` frames, advancing the beat clock after each
    block as the engine does (internal clock). */
inline void runWithBeatClock (EffectHarness& fx, Stereo& io, int block, const Stereo* key = nullptr)
{
    ExternalClock internal;

    for (int start = 0; start < io.frames(); start += block)
    {
        const int n = std::min (block, io.frames() - start);
        const float* keyL = key != nullptr && ! key->left.empty() ? key->left.data() + start : nullptr;
        const float* keyR = key != nullptr && ! key->right.empty() ? key->right.data() + start : nullptr;
        fx.processBlock (io.left.data() + start, io.right.data() + start, keyL, keyR, n);
        beatClock::advance (internal, n, fx.rate(), 0.0);
    }
}

} // namespace ondrel::test
