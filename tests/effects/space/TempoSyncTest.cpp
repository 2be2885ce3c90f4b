/*
 * Runs five modulation effects in tempo mode and checks that their phase comes from the shared
 * beat position. Each test sets the clock first, then builds a fresh effect and feeds it a steady
 * sine. With the transport stopped, the level effects must pass audio untouched, while the two
 * sweeping ones go on filtering at a fixed point.
 */
#include "effects/space/AutoPan.h"
#include "effects/space/EnvShaper.h"
#include "effects/space/Flanger.h"
#include "effects/space/Phaser.h"
#include "effects/space/Tremolo.h"

#include "ModulationTestSupport.h"

#include <gtest/gtest.h>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    struct TempoRow
    {
        const char* what;
        std::unique_ptr<InsertEffect> (*make)();
        int tempoParam;       ///< "Sync" or "Trigger": 0 is Tempo for the Env Shaper, 1 for the others
        float tempoValue;
        // True for effects that pass audio through unchanged while the transport is stopped, false
        // for those that keep processing at a frozen phase.
        bool standsWithTheTransport;
    };

    std::ostream& operator<< (std::ostream& s, const TempoRow& row) { return s << row.what; }

    class TempoSync : public BeatClockFixture, public ::testing::WithParamInterface<TempoRow>
    {
    protected:
        EffectHarness make() const
        {
            // Tempo mode is chosen before the harness prepares the effect, so it is already in
            // force at prepare.
            auto fx = GetParam().make();
            fx->setParamClamped (GetParam().tempoParam, GetParam().tempoValue);
            return EffectHarness (std::move (fx), 48000.0, 512);
        }
    };
}

TEST_P (TempoSync, AStoppedTransportStopsOnlyTheLevelEffects)
{
    beatClock::beatPosition().store (1.3);
    beatClock::transportRunning().store (false);

    auto fx = make();
    // A marker value: if it is still there after the run, the effect wrote nothing to this meter.
    fx.effect().meterValues[0].store (-7.0f);
    const auto in = signals::sine (24000, 1000.0, 48000.0, 0.5f);
    const auto out = fx.run (in);

    if (GetParam().standsWithTheTransport)
    {
        EXPECT_EQ (out.left, in.left) << "audio untouched";
        EXPECT_EQ (out.right, in.right);
        EXPECT_EQ (fx.effect().meterValues[0].load(), -7.0f) << "nothing published";
        return;
    }

    // The sweep stands at the beat position: a fixed filter, so a steady sine comes out
    // changed but periodic (48 samples a period).
    for (int i = 20000; i < 20000 + 480; ++i)
        ASSERT_NEAR (out.left[(size_t) i], out.left[(size_t) (i + 48)], 1e-4f) << i;
    // A bypassed sine would be just as periodic, so this shows that the filter was active.
    EXPECT_NE (out.left, in.left);
}

TEST_P (TempoSync, InTempoModeThePhaseComesFromTheBeatPosition)
{
    const auto in = signals::sine (4800, 1000.0, 48000.0, 0.5f);

    // Builds a new effect for each beat, so differences between the runs come from the position
    // and not from filter or delay memory.
    auto at = [&] (double beat)
    {
        beatClock::beatPosition().store (beat);
        auto fx = make();
        return fx.run (in, Blocks::of (4800));
    };

    // A whole number of cycles of every note length involved later is the same point.
    const auto a = at (3.0);
    // 64 beats are a whole number of cycles for any length that divides 64.
    const auto b = at (3.0 + 64.0);
    const auto c = at (3.3);

    for (int i = 0; i < in.frames(); ++i)
        ASSERT_NEAR (a.left[(size_t) i], b.left[(size_t) i], 1e-4f) << i;

    EXPECT_NE (a.left, c.left) << "a third of a beat later is another point of every cycle";
}

INSTANTIATE_TEST_SUITE_P (Effects, TempoSync, ::testing::Values (
    TempoRow { "Auto Pan", makeAutoPan, AutoPan::sync, 1.0f, true },
    TempoRow { "Tremolo", makeTremolo, Tremolo::sync, 1.0f, true },
    TempoRow { "Env Shaper", makeEnvShaper, EnvShaper::trigger, 0.0f, true },
    TempoRow { "Phaser", makePhaser, Phaser::sync, 1.0f, false },
    TempoRow { "Flanger", makeFlanger, Flanger::sync, 1.0f, false }));
