// Routing and silencing rules of stage A and stage B by channel type, and the pad and
// recorder taps' handling of sources that are gone.

#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <array>

namespace ondrel::test
{
namespace
{


//==============================================================================
// Observers on an eight-output device: pair 1 (outputs 0, 1) plays Master 1, pair 2
// (2, 3) a channel reading bus 12, pair 3 (4, 5) Master 2, pair 4 (6, 7) Group 2.
struct ExtraOutputRow
{
    int type;                  // the channel whose extra output is tested
    int extraOutput;
    std::array<float, 8> expected;
};

class ExtraOutputs : public ::testing::TestWithParam<ExtraOutputRow> {};

TEST_P (ExtraOutputs, FollowTheRulesOfTheChannelType)
{
    const auto row = GetParam();
    EngineRig rig ({ 2, 8, 48000.0, 128 });
    rig.constantInput (0.5f);

    const bool testsGroup = row.type == EngineChannel::group;
    const bool testsMaster = row.type == EngineChannel::master;

    if (testsGroup || testsMaster)
        rig.addChannel (EngineChannel::audio, 8, hwIn1, testsGroup ? 2 : masterOut);   // feeds Group 1 / Master 1

    auto& tested = rig.addChannel (row.type, 1, (testsGroup || testsMaster) ? 0 : hwIn1, noOutput);
    tested.extraOutputs[0] = row.extraOutput;

    rig.addChannel (EngineChannel::audio, 9, 5012, 11);   // bus 12 to pair 2
    rig.addChannel (EngineChannel::group, 2, 0, 13);      // Group 2 to pair 4

    if (! testsMaster)
        rig.addChannel (EngineChannel::master, 1, 0, 10);

    rig.addChannel (EngineChannel::master, 2, 0, 12);
    rig.start();
    rig.device.runBlocks (3);

    for (int c = 0; c < 8; ++c)
        EXPECT_FLOAT_EQ (rig.out (c)[64], row.expected[(size_t) c]) << "output " << c;
}

constexpr std::array<float, 8> none {};
constexpr std::array<float, 8> pair1 { 0.5f, 0.5f, 0, 0, 0, 0, 0, 0 };
constexpr std::array<float, 8> pair2 { 0, 0, 0.5f, 0.5f, 0, 0, 0, 0 };
constexpr std::array<float, 8> pair3 { 0, 0, 0, 0, 0.5f, 0.5f, 0, 0 };
constexpr std::array<float, 8> pair4 { 0, 0, 0, 0, 0, 0, 0.5f, 0.5f };
constexpr std::array<float, 8> mono1 { 0.5f, 0, 0, 0, 0, 0, 0, 0 };

INSTANTIATE_TEST_SUITE_P (Rows, ExtraOutputs, ::testing::Values (
    ExtraOutputRow { EngineChannel::audio, 3, pair4 },          // Group 2 from an ordinary channel
    ExtraOutputRow { EngineChannel::aux, 3, pair4 },
    ExtraOutputRow { EngineChannel::group, 3, none },           // no Group from a Group
    ExtraOutputRow { EngineChannel::master, 3, none },
    ExtraOutputRow { EngineChannel::instrument, 7012, pair2 },  // bus 12
    ExtraOutputRow { EngineChannel::audio, 7300, none },        // buses above 256 are not outputs
    ExtraOutputRow { EngineChannel::group, 7012, none },        // no bus from a Group or Master
    ExtraOutputRow { EngineChannel::master, 7012, none },
    ExtraOutputRow { EngineChannel::audio, 9302, pair3 },       // Master 2
    ExtraOutputRow { EngineChannel::group, 9302, pair3 },
    ExtraOutputRow { EngineChannel::master, 9302, none },       // no Master from a Master
    ExtraOutputRow { EngineChannel::master, 6, mono1 },         // hardware always
    ExtraOutputRow { EngineChannel::group, 10, pair1 },
    ExtraOutputRow { EngineChannel::audio, noOutput, none },
    ExtraOutputRow { EngineChannel::audio, 12345, pair1 },      // no kind: Master 1
    ExtraOutputRow { EngineChannel::master, 12345, none }));

//==============================================================================
TEST (EngineStageRules, MutedGroupIsSilencedAtItsFader)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::audio, 1, hwIn1, 2);   // into Group 1
    auto& group = rig.addChannel (EngineChannel::group, 1, 0, 10);
    group.sendIds[0] = 11;                                // a send to pair 2 is muted too
    group.sendGains[0] = 1.0f;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[64], 0.5f);

    group.mute = true;
    rig.device.runBlocks (1);

    for (int i = 0; i < 128; i += 16)
        ASSERT_NEAR (rig.out (0)[i], 0.5f * (1.0f - (float) i / 128.0f), 1e-6f) << i;

    rig.device.runBlocks (1);
    EXPECT_EQ (rig.out (0)[64], 0.0f);
    EXPECT_EQ (group.tapL[64], 0.0f);
    EXPECT_FLOAT_EQ (group.workL[64], 0.5f);              // the Group still processes its bus
}

TEST (EngineStageRules, MutedGeneratorGetsSilenceAndIsSilencedAtItsFader)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::instrument, 1, noOutput + 1000, 10);   // an input that is not there
    TestEffect tone;
    tone.custom = [] (float* l, float* r, const float*, const float*, int n)
    {
        for (int i = 0; i < n; ++i) { l[i] += 0.3f; r[i] += 0.3f; }
    };
    ch.inserts[0] = &tone;
    ch.hasGenerator = true;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[64], 0.3f);   // silence in, the generator fills it

    ch.mute = true;
    rig.device.runBlocks (2);
    EXPECT_EQ (rig.out (0)[64], 0.0f);
    EXPECT_FLOAT_EQ (ch.workL[64], 0.3f);
    ch.inserts[0] = nullptr;
}

//==============================================================================
struct AppMonoRow
{
    bool appMono;
    float left, right;
};

class ApplicationInput : public ::testing::TestWithParam<AppMonoRow> {};

TEST_P (ApplicationInput, MonoMixesBothSides)
{
    EngineRig rig;
    auto& ring = rig.engine->captureRings[0];
    ring.appHash = 0x77;
    std::vector<float> frames;

    for (int i = 0; i < 4096; ++i)
    {
        frames.push_back (0.2f);
        frames.push_back (0.6f);
    }

    ring.write (frames.data(), 4096, 2);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, 0x50000077, noOutput);
    ch.appMono = GetParam().appMono;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (ch.tapL[50], GetParam().left);
    EXPECT_FLOAT_EQ (ch.tapR[50], GetParam().right);
}

INSTANTIATE_TEST_SUITE_P (Rows, ApplicationInput, ::testing::Values (
    AppMonoRow { false, 0.2f, 0.6f }, AppMonoRow { true, 0.4f, 0.4f }));

TEST (EngineStageRules, ExtraSourcesAndInputsAreSummed)
{
    EngineRig rig;
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t)
                                  { juce::FloatVectorOperations::fill (d, c == 0 ? 0.5f : 0.25f, n); });
    rig.playTake ([] (int) { return 0.1f; }, [] (int) { return 0.2f; });
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, noOutput);
    ch.extraSources[0] = EngineChannel::extraSourcePlayer;
    ch.extraSources[1] = 0x0ABCDEF;   // an application that is not captured: nothing
    ch.extraInputs[0] = 2;            // hardware input 2
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (ch.tapL[50], 0.5f + 0.1f + 0.25f);
    EXPECT_FLOAT_EQ (ch.tapR[50], 0.5f + 0.2f + 0.25f);
}

//==============================================================================
TEST (EngineStageRules, PadRecordingOfAMissingSourceRecordsSilenceToItsEnd)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto& tap = rig.engine->samplePads.recordingTap;
    tap.capacity = 200;
    tap.left.assign (200, -1.0f);
    tap.right.assign (200, -1.0f);
    tap.source = 2 * 100 + 5 + 1;   // Aux 5: not registered
    rig.start();
    tap.state = SamplePads::RecordingTap::recording;
    rig.device.runBlocks (2);
    EXPECT_EQ (tap.state.load(), SamplePads::RecordingTap::finished);
    EXPECT_EQ (tap.writePosition, 200);

    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ (tap.left[(size_t) i], 0.0f) << i;
        ASSERT_EQ (tap.right[(size_t) i], 0.0f) << i;
    }
}

TEST (EngineStageRules, RecorderFreesAReplacedRingLater)
{
    ManualClock clock;
    RetroRecorder recorder (clock);
    recorder.rate = 2000.0;
    recorder.rebuild();
    auto* first = recorder.ring.load();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->length, 608000);

    recorder.rebuild();                           // the first ring retires at 0 ms
    EXPECT_NE (recorder.ring.load(), first);
    EXPECT_EQ (recorder.retiredRingCount(), 1);   // still alive for readers that hold it
    EXPECT_TRUE (recorder.isWaitingToFreeRings());

    clock.advanceMillis (1000.0);
    recorder.enabled = false;
    recorder.rebuild();                           // disabled: no ring; the second retires at 1000 ms
    EXPECT_EQ (recorder.ring.load(), nullptr);
    EXPECT_EQ (recorder.retiredRingCount(), 2);

    clock.advanceMillis (1999.0);                 // 2999 ms: both kept
    recorder.freeOldRings();
    EXPECT_EQ (recorder.retiredRingCount(), 2);

    clock.advanceMillis (1.0);                    // 3000 ms: the first goes
    recorder.freeOldRings();
    EXPECT_EQ (recorder.retiredRingCount(), 1);
    EXPECT_TRUE (recorder.isWaitingToFreeRings());

    clock.advanceMillis (999.0);
    recorder.freeOldRings();
    EXPECT_EQ (recorder.retiredRingCount(), 1);

    clock.advanceMillis (1.0);                    // 4000 ms: the second goes, the timer stops
    recorder.freeOldRings();
    EXPECT_EQ (recorder.retiredRingCount(), 0);
    EXPECT_FALSE (recorder.isWaitingToFreeRings());
}

// The engine's recorder times its delayed frees by the engine's clock.
TEST (EngineStageRules, EngineRecorderFreesByTheEngineClock)
{
    EngineRig rig;
    rig.engine->retroRecorder.enabled = true;
    rig.start();
    rig.device.stop();
    rig.start (128, 44100.0);
    ASSERT_EQ (rig.engine->retroRecorder.retiredRingCount(), 1);

    rig.clock.advanceMillis (2999.0);
    rig.engine->retroRecorder.freeOldRings();
    EXPECT_EQ (rig.engine->retroRecorder.retiredRingCount(), 1);

    rig.clock.advanceMillis (1.0);
    rig.engine->retroRecorder.freeOldRings();
    EXPECT_EQ (rig.engine->retroRecorder.retiredRingCount(), 0);
}

} // namespace
} // namespace ondrel::test
