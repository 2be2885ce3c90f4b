/*
 * Runs the audio engine block by block on a simulated device with a clock the tests move by hand,
 * so signals, ramps and timings can be compared with worked-out numbers. A test registers
 * channels, sets their fields directly, starts the device, runs blocks and then reads the outputs,
 * a channel's buffers or the engine's block records. Sound goes from a source through input gain,
 * filters and inserts to a channel's tap, then through fader and pan to sends, buses, groups,
 * Masters and outputs. Inserts are plain pointers to objects that die before the rig, so tests
 * take them out again at the end. Fields changed between runs take effect in the next block, often
 * through a ramp or crossfade.
 */
#include "AllocationCounter.h"
#include "EngineTestRig.h"
#include "engine/RoutingIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace ondrel::test
{
namespace
{

constexpr int hwPair1 = 10;        // destination hardware output pair 1

//==============================================================================
TEST (AudioEngine, SilentBeforeTheFirstStart)
{
    // Built without the rig, so the device callback arrives although no start has prepared the
    // engine.
    ManualClock clock;
    auto engine = std::make_unique<AudioEngine> (clock);
    EngineChannel ch;
    ch.type = EngineChannel::audio;
    ch.inputId = hwIn1;
    ch.active = true;
    engine->addChannel (ch);

    // The outputs begin at 0.123, so zeros afterwards prove that the engine wrote silence rather
    // than left the buffers alone.
    std::vector<float> in (128, 1.0f), outL (128, 0.123f), outR (128, 0.123f);
    const float* ins[] = { in.data(), in.data() };
    float* outs[] = { outL.data(), outR.data() };
    juce::AudioIODeviceCallbackContext context;

    for (int block = 0; block < 3; ++block)
        engine->audioDeviceIOCallbackWithContext (ins, 2, outs, 2, 128, context);

    EXPECT_EQ (engine->preparedBlock, 0);
    EXPECT_EQ (engine->blockCounter, 0u);   // no source rendered, no channel run
    // The callbacks are counted even though no work is done in them, and they leave no record in
    // the history.
    EXPECT_EQ (engine->callbackCount.load(), 3u);
    EXPECT_EQ (engine->history.count(), 0);

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (outL[(size_t) i], 0.0f);
        ASSERT_EQ (outR[(size_t) i], 0.0f);
    }

    // The engine holds a pointer to this local channel, which is destroyed before the engine, so
    // it has to be taken out first.
    engine->removeChannel (ch);
}

TEST (AudioEngine, ConstructionValues)
{
    ManualClock clock;
    auto engine = std::make_unique<AudioEngine> (clock);
    EXPECT_EQ (engine->sampleRate, 48000.0);
    EXPECT_EQ (engine->publishedRate.load(), 48000.0);
    EXPECT_EQ (engine->publishedBlock.load(), 512);
    EXPECT_EQ (engine->fadeTarget.load(), 1.0f);
    EXPECT_EQ (engine->fadeStep.load(), 0.001f);
    EXPECT_EQ (engine->fadeGain, 1.0f);
    // -1 marks a device channel that is not connected; before a start that is the state of the
    // maps.
    EXPECT_EQ (engine->inputMap[0], -1);
    EXPECT_EQ (engine->outputMap[511], -1);
    EXPECT_STREQ (engine->lockHolder.load(), "");
    EXPECT_FALSE (engine->mcActive);
    EXPECT_EQ (engine->helperCount, 0);
    EXPECT_EQ (engine->doneFlags.size(), 8192u);
    EXPECT_EQ (engine->history[0].kind, 0);
    // -1 stands for no slowest channel, since 0 is a valid channel type.
    EXPECT_EQ (engine->history[127].slowestType, -1);
    // The object must sit on a 128-byte boundary even when it comes from the heap.
    EXPECT_EQ ((reinterpret_cast<std::uintptr_t> (engine.get()) % 128), 0u);

    // The sixteen pads take consecutive notes, 36 to 51.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (engine->samplePads.pads[(size_t) i].midiNote, 36 + i);

    EXPECT_TRUE (engine->retroRecorder.enabled.load());
    EXPECT_EQ (engine->retroRecorder.source.load(), 0);
    EXPECT_EQ (engine->externalClock.clockTempo.load(), 120.0f);
}

//==============================================================================
struct PreparedRow
{
    int deviceBlock;
    int expected;
};

class PreparedBlock : public ::testing::TestWithParam<PreparedRow> {};

// Twice the device's block, but no less than 512: 128 would give 256 and becomes 512, while 480
// gives 960. The published size and the working buffers have to agree with it, since a block up to
// that size is processed in one piece.
TEST_P (PreparedBlock, IsTwiceTheBufferButAtLeast512)
{
    EngineRig rig;
    rig.start (GetParam().deviceBlock);
    EXPECT_EQ (rig.engine->preparedBlock, GetParam().expected);
    EXPECT_EQ (rig.engine->publishedBlock.load(), GetParam().expected);
    // Buffers of a channel's work, the bus tail and the output fade are checked together, as one
    // that stayed short would be overrun by a full block.
    EXPECT_EQ (rig.engine->works.front()->inputSum.numSamples(), GetParam().expected);
    EXPECT_EQ (rig.engine->busBuffer.numChannels(), 768);
    EXPECT_EQ (rig.engine->tailScratch.numSamples(), GetParam().expected);
    EXPECT_EQ ((int) rig.engine->fadeGainBuffer.size(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Rows, PreparedBlock, ::testing::Values (
    PreparedRow { 64, 512 }, PreparedRow { 128, 512 }, PreparedRow { 256, 512 },
    PreparedRow { 480, 960 }, PreparedRow { 1024, 2048 }));

TEST (AudioEngine, ChannelMapsFollowActiveChannels)
{
    EngineRig rig ({ 6, 4, 48000.0, 128 });
    juce::BigInteger ins, outs;
    // Inputs 0, 1 and 4 are switched on. The device hands over active channels without gaps, so
    // input 4 arrives as the third buffer, index 2.
    ins.setBit (0); ins.setBit (1); ins.setBit (4);
    outs.setRange (0, 4, true);
    rig.device.open (ins, outs, 48000.0, 128);
    rig.device.start (rig.engine.get());

    // Indexed by the device's own channel number; the value is the place in the list of buffers,
    // or -1 for a channel that is off.
    const int expected[] = { 0, 1, -1, -1, 2, -1 };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (rig.engine->inputMap[(size_t) i], expected[i]) << i;

    // The entries beyond the device's six inputs must be cleared too, not left from an earlier
    // device.
    for (int i = 6; i < 512; ++i)
        ASSERT_EQ (rig.engine->inputMap[(size_t) i], -1);

    EXPECT_EQ (rig.engine->outputMap[3], 3);
    EXPECT_EQ (rig.engine->outputMap[4], -1);
}

TEST (AudioEngine, StartPreparesInsertsAndFadesInAgain)
{
    EngineRig rig;
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    TestEffect fx;
    // Attached before the start, so that the start itself has to prepare the insert.
    ch.inserts[0] = &fx;
    rig.start (480);
    EXPECT_EQ (fx.prepareCount, 1);
    // Inserts are prepared for twice the device's 480, the same size the engine works with.
    EXPECT_EQ (fx.preparedBlock, 960);
    EXPECT_EQ (fx.sampleRate, 48000.0);
    EXPECT_EQ ((int) ch.tapL.size(), 960);

    rig.device.runBlocks (2);
    // The running state: which insert and which input the last block used. A difference from the
    // channel's settings is what sets off a crossfade.
    EXPECT_EQ (ch.activeInserts[0], &fx);
    EXPECT_EQ (ch.lastInputId, hwIn1);

    rig.device.stop();
    rig.start (128, 96000.0);
    // A new start prepares the same insert again, here for the new sample rate.
    EXPECT_EQ (fx.prepareCount, 2);
    EXPECT_EQ (fx.sampleRate, 96000.0);
    // The start has forgotten the running state, so the first block after it fades in from nothing
    // instead of carrying on.
    EXPECT_EQ (ch.activeInserts[0], nullptr);
    EXPECT_EQ (ch.lastInputId, -1);
    // The insert is destroyed before the rig, so the channel must let go of it first.
    ch.inserts[0] = nullptr;
}

//==============================================================================
TEST (AudioEngine, NoMasterMeansMasterBusOneOnOutputPairOne)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    // The first block contains the fade-in, so the levels are read from a later one.
    rig.device.runBlocks (3);

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_FLOAT_EQ (rig.out (0)[i], 0.5f) << i;
        ASSERT_FLOAT_EQ (rig.out (1)[i], 0.5f) << i;
    }
}

TEST (AudioEngine, MasterCountClampsDestinations)
{
    EngineRig rig ({ 2, 6, 48000.0, 128 });
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    rig.addChannel (EngineChannel::master, 3, 0, 12);            // pair 3
    // Asks for Master 5 while the highest one is Master 3, so the channel must end up there.
    rig.addChannel (EngineChannel::audio, 1, hwIn1, 9305);       // Master 5
    rig.start();
    rig.device.runBlocks (3);

    // The highest Master number counts, not how many there are: Master 2 does not exist here.
    EXPECT_EQ (rig.engine->masterCount, 3);

    for (int i = 0; i < 128; ++i)
    {
        // Master 1 gets nothing, while outputs 5 and 6, pair 3, carry the signal.
        ASSERT_EQ (rig.out (0)[i], 0.0f);
        ASSERT_FLOAT_EQ (rig.out (4)[i], 0.5f);
        ASSERT_FLOAT_EQ (rig.out (5)[i], 0.5f);
    }
}

TEST (AudioEngine, MasterMainOutputFallsBackToPairOne)
{
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::master, 1, 0, 7001);   // a bus is no Master output
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (3);
    // An output that a Master cannot use must not make the mix vanish, so it is heard on the first
    // pair.
    EXPECT_FLOAT_EQ (rig.out (0)[64], 0.5f);
    EXPECT_FLOAT_EQ (rig.out (1)[64], 0.5f);
}

// Where the player is sent and the level expected on each of four outputs.
struct PlayerRow
{
    int destination;
    float expected[4];
};

class PlayerOutputs : public ::testing::TestWithParam<PlayerRow> {};

TEST_P (PlayerOutputs, AddPlayerToHardware)
{
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    // Different levels left and right show whether sides are kept, swapped or mixed: a mono output
    // gets 0.5 * 0.4 + 0.5 * 0.2 = 0.3.
    rig.playTake ([] (int) { return 0.4f; }, [] (int) { return 0.2f; });
    rig.engine->playerOutIds[0] = GetParam().destination;
    rig.start();
    rig.device.runBlocks (3);   // past the player's fade-in

    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ (rig.out (c)[17], GetParam().expected[c]) << "output " << c;

    // The engine must report the same destination that it was given.
    EXPECT_EQ (rig.engine->playerOutputIds(), std::vector<int> { GetParam().destination });
}

INSTANTIATE_TEST_SUITE_P (Rows, PlayerOutputs, ::testing::Values (
    PlayerRow { 6, { 0.3f, 0.0f, 0.0f, 0.0f } },     // mono output 1: half of each side
    PlayerRow { 8, { 0.0f, 0.0f, 0.3f, 0.0f } },     // mono output 3
    PlayerRow { 11, { 0.0f, 0.0f, 0.4f, 0.2f } },    // pair 2
    PlayerRow { 1, { 0.4f, 0.2f, 0.0f, 0.0f } }));   // Master 1, heard through pair 1

TEST (AudioEngine, PlayerIntoGroupPassesThroughTheGroup)
{
    EngineRig rig ({ 2, 2, 48000.0, 128 });
    rig.playTake ([] (int) { return 0.4f; }, [] (int) { return 0.4f; });
    rig.engine->playerOutIds[0] = 2;   // Group 1
    auto& group = rig.addChannel (EngineChannel::group, 1, 0, masterOut);
    // The fader marks the way: 0.4 * 0.5 = 0.2 comes out, while a player that went past the group
    // would give 0.4.
    group.fader = 0.5f;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[5], 0.2f);
}

//==============================================================================
TEST (AudioEngine, FirstBlockFadesTheInputInOverTenSamples)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (1);

    // The ramp counts from 1, so the first sample is a tenth of the level, 0.05, and the tenth
    // sample has all of it.
    for (int i = 0; i < 128; ++i)
        ASSERT_FLOAT_EQ (ch.tapL[(size_t) i], i < 10 ? 0.5f * (float) (i + 1) / 10.0f : 0.5f) << i;
}

TEST (AudioEngine, InputChangeCrossfadesOver256Samples)
{
    // Blocks of 512 hold the whole crossfade of 256 samples and a steady stretch after it.
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    // Each input has a level of its own, 0.25 and 0.75, so a sample shows how much of either is in
    // it.
    rig.device.setInputGenerator ([] (int c, float* d, int n, std::int64_t)
                                  { juce::FloatVectorOperations::fill (d, c == 0 ? 0.25f : 0.75f, n); });
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (2);
    ch.inputId = 2;   // hardware input 2
    rig.device.runBlocks (1);

    for (int i = 0; i < 512; ++i)
    {
        // The share of the new input. At sample 127 it is 128 / 256, so 0.375 + 0.125 = 0.5 is
        // heard there; from 256 on the old input is gone.
        const float h = i < 256 ? (float) (i + 1) / 256.0f : 1.0f;
        ASSERT_NEAR (ch.tapL[(size_t) i], 0.75f * h + 0.25f * (1.0f - h), 1e-6f) << i;
    }
}

TEST (AudioEngine, MutedChannelKeepsRunningItsInsertsOnSilence)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    TestEffect tail;
    // Adds a constant whatever comes in, so it can be told from the input: silence in gives
    // exactly 0.1 out.
    tail.custom = [] (float* l, float* r, const float*, const float*, int n)
    {
        for (int i = 0; i < n; ++i) { l[i] += 0.1f; r[i] += 0.1f; }   // rings on regardless
    };
    ch.inserts[0] = &tail;
    rig.start();
    rig.device.runBlocks (3);
    // Set while sound is playing, so the mute has to work on a running channel. Three blocks give
    // its ramp time to end.
    ch.mute = true;
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (ch.workL[100], 0.1f);         // silence in, the tail goes on
    EXPECT_EQ (ch.tapL[100], 0.0f);                 // muted: the tap is zero
    EXPECT_FLOAT_EQ (rig.out (0)[100], 0.1f);       // an ordinary channel is muted at its input
    ch.inserts[0] = nullptr;
}

//==============================================================================
// The ways a strip's source goes away; its inserts go on, on silence.
enum class SourceLoss { inputSetToNone, captureGone, auxNotProduced, generatorBypassed };

// One way of losing the source, and how many blocks may pass before the insert must read silence.
struct SourceLossRow
{
    const char* name;
    SourceLoss loss;
    int blocksToSilence;   // a change that crossfades (input, bypass) takes its own block
};

// Found by GoogleTest through the type's namespace, so a failure prints the row's name instead of
// its bytes.
void PrintTo (const SourceLossRow& row, std::ostream* os) { *os << row.name; }

class SourceGoesAway : public ::testing::TestWithParam<SourceLossRow> {};

TEST_P (SourceGoesAway, TheMeteringInsertReadsSilenceWithinABlock)
{
    const auto row = GetParam();
    EngineRig rig;
    rig.constantInput (0.5f);

    // One capture ring is tagged with the hash 0x123; a channel reaches it through the input id
    // that carries the same hash.
    auto& ring = rig.engine->captureRings[2];
    std::vector<float> captured (2 * 4096, 0.25f);
    // Stays null except in the row that needs it, which is the same row that uses it below.
    EngineChannel* aux = nullptr;
    int type = EngineChannel::audio, input = hwIn1;

    if (row.loss == SourceLoss::captureGone)
    {
        ring.appHash = 0x123;
        // 4096 frames are far more than the blocks of this test use up, so the ring does not
        // simply run dry.
        ring.write (captured.data(), 4096, 2);
        input = 0x50000123;
    }
    else if (row.loss == SourceLoss::auxNotProduced)
    {
        aux = &rig.addChannel (EngineChannel::aux, 1, hwIn1, noOutput);   // runs first
        input = 0x61000001;                                               // its output
    }
    else if (row.loss == SourceLoss::generatorBypassed)
    {
        type = EngineChannel::instrument;
        input = RoutingId::noInputSource;
    }

    auto& ch = rig.addChannel (type, 1, input, masterOut);
    TestEffect tone, meter;
    tone.custom = [] (float* l, float* r, const float*, const float*, int n)
    {
        for (int i = 0; i < n; ++i) { l[i] += 0.3f; r[i] += 0.3f; }
    };

    // The generator takes the first slot in its row, so the insert that measures has to sit behind
    // it.
    const size_t meterSlot = row.loss == SourceLoss::generatorBypassed ? 1 : 0;

    if (meterSlot == 1)
    {
        ch.inserts[0] = &tone;
        // Set by hand here, as the slot is filled directly. It goes back to false together with
        // the bypass below.
        ch.hasGenerator = true;
    }

    ch.inserts[meterSlot] = &meter;
    rig.start();
    rig.device.runBlocks (4);
    // Makes sure the insert heard the source at first. The levels of 0.5, 0.25 and 0.3 lie between
    // -6 and -12 dB, so a missing source cannot pass as one that went away.
    ASSERT_GT (meter.inputLevelDb.load(), -20.0f);

    switch (row.loss)
    {
        case SourceLoss::inputSetToNone:    ch.inputId = RoutingId::noInputSource; break;
        case SourceLoss::captureGone:       ring.appHash = 0; break;
        // The aux stays registered but no longer runs, so its old output must not be read again.
        case SourceLoss::auxNotProduced:    aux->active = false; break;
        case SourceLoss::generatorBypassed: ch.insertBypass[0] = true; ch.hasGenerator = false; break;
    }

    // Taken just before the loss, to show that the insert goes on being called and is not merely
    // left with an old reading.
    const int processed = meter.processCount;
    rig.device.runBlocks (row.blocksToSilence);
    EXPECT_EQ (meter.processCount, processed + row.blocksToSilence);
    // Exact equality: the level must be true silence, not the end of a fade.
    EXPECT_EQ (meter.inputLevelDb.load(), InsertEffect::silenceDb);
    EXPECT_EQ (meter.outputLevelDb.load(), InsertEffect::silenceDb);

    // Both slots are cleared, as the two effects go out of scope before the rig.
    ch.inserts[0] = ch.inserts[1] = nullptr;
}

// The two rows with a crossfade get a second block, because the first one still holds the end of
// the old sound.
INSTANTIATE_TEST_SUITE_P (Rows, SourceGoesAway, ::testing::Values (
    SourceLossRow { "InputSetToNone", SourceLoss::inputSetToNone, 2 },
    SourceLossRow { "CaptureGone", SourceLoss::captureGone, 1 },
    SourceLossRow { "AuxOutputNotProduced", SourceLoss::auxNotProduced, 1 },
    SourceLossRow { "GeneratorBypassed", SourceLoss::generatorBypassed, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AudioEngine, ADelaysTailRingsOutWhenTheSourceGoesAwayAndStaysGoneWhenItComesBack)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);

    // Each side delayed by 200 samples, longer than a block.
    constexpr int delay = 200;
    // A ring of 200 samples a side, starting out silent.
    std::vector<float> lineL (delay), lineR (delay);
    int pos = 0;
    TestEffect echo;
    echo.custom = [&] (float* l, float* r, const float*, const float*, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The swap does both halves of a delay: the sample from 200 steps ago comes out and
            // the new one takes its place.
            std::swap (l[i], lineL[(size_t) pos]);
            std::swap (r[i], lineR[(size_t) pos]);
            pos = (pos + 1) % delay;
        }
    };
    ch.inserts[0] = &echo;
    rig.start();
    rig.device.runBlocks (6);
    // Six blocks are 768 samples, past both the fade-in and the delay, so the echo plays at full
    // level.
    ASSERT_FLOAT_EQ (ch.tapL[0], 0.5f);

    // The block of the change fades the input out; the one after still plays what went
    // in before it, and then the echo has nothing left.
    ch.inputId = RoutingId::noInputSource;
    rig.device.runBlocks (2);
    // Sample 128 after the change plays what went in 72 samples before it, still at the full 0.5.
    EXPECT_FLOAT_EQ (ch.tapL[0], 0.5f);
    EXPECT_FLOAT_EQ (ch.workL[0], 0.5f);
    EXPECT_GT (std::abs (rig.out (0)[0]), 0.1f);
    // The last of these blocks covers samples 384 to 511 after the change and plays what went in
    // from 184 to 311, after the input had faded out.
    rig.device.runBlocks (2);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (ch.tapL[(size_t) i], 0.0f) << i;

    // Back: the echo starts from silence, with no old tail left to resume.
    ch.inputId = hwIn1;
    rig.device.runBlocks (1);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (ch.tapL[(size_t) i], 0.0f) << i;

    // The input came back at sample 512. The end of this block, 895, plays what went in at 695,
    // past the new fade-in.
    rig.device.runBlocks (2);
    EXPECT_FLOAT_EQ (ch.tapL[127], 0.5f);
    ch.inserts[0] = nullptr;
}

TEST (AudioEngine, OutputFadeStepsAndSilence)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (3);

    // Scene recall fades out at 1 / (rate × 0.005) per sample: 240 samples at 48 kHz.
    rig.engine->fadeStep = 1.0f / (48000.0f * 0.005f);
    rig.engine->fadeTarget = 0.0f;
    // Follows the engine's gain sample by sample over the block borders. The step is taken before
    // the sample is played, so the first one is already at 239/240.
    float expectedGain = 1.0f;

    // Two blocks are 256 samples, so the fade of 240 ends inside the second and the gain must stay
    // at 0 from there.
    for (int block = 0; block < 2; ++block)
    {
        rig.device.runBlocks (1);

        for (int i = 0; i < 128; ++i)
        {
            expectedGain = std::max (expectedGain - 1.0f / 240.0f, 0.0f);
            ASSERT_NEAR (rig.out (0)[i], 0.5f * expectedGain, 1e-5f) << block << ":" << i;
        }
    }

    // One more block: with the gain at 0 the output is exact silence, not a very quiet signal.
    rig.device.runBlocks (1);

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (rig.out (0)[i], 0.0f);

    // Back in at 1 / (rate × 0.025): 1200 samples.
    rig.engine->fadeStep = 1.0f / (48000.0f * 0.025f);
    rig.engine->fadeTarget = 1.0f;
    rig.device.runBlocks (1);
    // One step up from silence gives 1/1200 of the level, and the 128th sample has 128 steps.
    EXPECT_NEAR (rig.out (0)[0], 0.5f / 1200.0f, 1e-6f);
    EXPECT_NEAR (rig.out (0)[127], 0.5f * 128.0f / 1200.0f, 1e-5f);
}

//==============================================================================
struct FilterRow
{
    float hpf, lpf;
    bool hpOn, lpOn;
};

class FilterThresholds : public ::testing::TestWithParam<FilterRow> {};

TEST_P (FilterThresholds, OnAndOff)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    ch.hpfHz = GetParam().hpf;
    ch.lpfHz = GetParam().lpf;
    rig.start();
    rig.device.runBlocks (1);
    // Reads the state the block left behind, which is also what the next block compares with to
    // see a switch.
    EXPECT_EQ (ch.hpfWasOn, GetParam().hpOn);
    EXPECT_EQ (ch.lpfWasOn, GetParam().lpOn);
}

// At the ends of their ranges the filters are out of circuit. The borders themselves, 20.5 Hz and
// 19950 Hz, still count as off.
INSTANTIATE_TEST_SUITE_P (Rows, FilterThresholds, ::testing::Values (
    FilterRow { 20.0f, 20000.0f, false, false },
    FilterRow { 20.5f, 19950.0f, false, false },
    FilterRow { 20.6f, 19949.0f, true, true },
    FilterRow { 100.0f, 20000.0f, true, false }));

// The reference: the same fourth-order Butterworth, one side.
struct ReferenceFilter
{
    // Two second-order sections in a row. They keep their state between calls, so run has to be
    // given consecutive blocks.
    Biquad a, b;

    void run (bool highPass, float cutoff, std::vector<float>& x)
    {
        // The pair of Q values, 0.541 and 1.307, is what makes two sections in a row a
        // fourth-order Butterworth.
        a.setLowOrHighPass (highPass, cutoff, 48000.0, 0.5411961);
        b.setLowOrHighPass (highPass, cutoff, 48000.0, 1.3065630);

        for (auto& v : x)
            v = b.processSample (a.processSample (v));
    }
};

TEST (AudioEngine, FilterSwitchingCrossfadesOver256Samples)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    // Computed from the absolute frame, so the test can work out the very samples the engine was
    // given in any block.
    auto signal = [] (std::int64_t frame) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 150.0 * (double) frame / 48000.0); };
    rig.device.setInputGenerator ([signal] (int, float* d, int n, std::int64_t first)
                                  { for (int i = 0; i < n; ++i) d[i] = signal (first + i); });
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    // After two blocks of 512 the next frame is 1024, which is where the reference has to pick up.
    rig.device.runBlocks (2);

    ReferenceFilter ref;
    // The unfiltered block that begins at the given frame, the input that the reference filter is
    // run on.
    auto dry = [&] (std::int64_t first)
    {
        std::vector<float> x (512);
        for (int i = 0; i < 512; ++i)
            x[(size_t) i] = signal (first + i);
        return x;
    };

    // Turning on: from the unfiltered to the filtered signal.
    ch.hpfHz = 100.0f;
    auto x = dry (1024);
    auto f = x;
    // The reference starts from a clean state with this block, as the engine's filter must do when
    // it is switched on.
    ref.run (true, 100.0f, f);
    rig.device.runBlocks (1);

    for (int i = 0; i < 512; ++i)
    {
        // The share of the new signal: half at sample 127 and all of it from 255 on.
        const float s = i < 256 ? (float) (i + 1) / 256.0f : 1.0f;
        ASSERT_NEAR (ch.tapL[(size_t) i], x[(size_t) i] * (1.0f - s) + f[(size_t) i] * s, 1e-5f) << i;
    }

    // Steady: filtered only.
    x = dry (1536);
    f = x;
    ref.run (true, 100.0f, f);
    rig.device.runBlocks (1);
    // Read after the crossfade, in a block with no switch. It agrees only if the filter kept its
    // state from the block before.
    EXPECT_NEAR (ch.tapL[300], f[300], 1e-5f);

    // Turning off: from the filtered signal (its state running on) to the dry one.
    ch.hpfHz = 20.0f;
    x = dry (2048);
    f = x;
    // Still run at 100 Hz: the engine has to go on with the old cutoff while it fades out, not
    // with the new setting of 20.
    ref.run (true, 100.0f, f);
    rig.device.runBlocks (1);

    for (int i = 0; i < 512; ++i)
    {
        const float s = i < 256 ? (float) (i + 1) / 256.0f : 1.0f;
        ASSERT_NEAR (ch.tapL[(size_t) i], f[(size_t) i] * (1.0f - s) + x[(size_t) i] * s, 1e-5f) << i;
    }

    EXPECT_FALSE (ch.hpfWasOn);
    // The cutoff last in use is kept, which is what the fade-out above was computed with.
    EXPECT_EQ (ch.lastHpfHz, 100.0f);
}

TEST (AudioEngine, InputGainRampsOverOneBlock)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (2);
    ch.inputGain = 2.0f;
    rig.device.runBlocks (1);
    // The ramp begins at the old gain, so the first sample is unchanged. Half-way, at 64, the gain
    // is 1.5 and the tap 0.75, and the next block has 2 throughout.
    EXPECT_FLOAT_EQ (ch.tapL[0], 0.5f);
    EXPECT_FLOAT_EQ (ch.tapL[64], 0.5f * (1.0f + 64.0f / 128.0f));
    rig.device.runBlocks (1);
    EXPECT_FLOAT_EQ (ch.tapL[0], 1.0f);
    // The input peak is measured after the gain: 0.5 * 2 = 1.
    EXPECT_FLOAT_EQ (ch.inPeakL.load(), 1.0f);
}

TEST (AudioEngine, InputDelayIsClamped)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    // A single 1 at frame 1000 and zeros otherwise, so the place where it is heard gives the delay
    // directly.
    rig.device.setInputGenerator ([] (int, float* d, int n, std::int64_t first)
                                  { for (int i = 0; i < n; ++i) d[i] = first + i == 1000 ? 1.0f : 0.0f; });
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    // More than the longest delay of 32767 samples.
    ch.inputDelay = 40000;
    rig.start();
    std::int64_t heardAt = -1;

    // 70 blocks are 35840 samples, enough to reach 33767, and the loop ends with the block in
    // which the impulse was found.
    for (int block = 0; block < 70 && heardAt < 0; ++block)
    {
        rig.device.runBlocks (1);

        for (int i = 0; i < 512; ++i)
            if (ch.tapL[(size_t) i] != 0.0f)
                heardAt = block * 512 + i;
    }

    EXPECT_EQ (heardAt, 1000 + 32767);
}

//==============================================================================
TEST (AudioEngine, NonFiniteInsertGivesSilenceResetAndOneCount)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    bool poison = false;
    TestEffect fx;
    // Spoils one sample on the left when asked. The right side stays good, yet the test expects
    // both to be silenced.
    fx.custom = [&poison] (float* l, float*, const float*, const float*, int)
    {
        if (poison)
            l[3] = std::numeric_limits<float>::quiet_NaN();
    };
    // Doubles what it gets. It shows that the chain goes on after the bad insert and is fed
    // silence, not the NaN.
    TestEffect after (2.0f);
    ch.inserts[0] = &fx;
    ch.inserts[1] = &after;
    rig.start();
    rig.device.runBlocks (3);
    // Setting up may reset the insert as well, so just the difference counts.
    const int resetsBefore = fx.resetCount;
    EXPECT_FLOAT_EQ (ch.tapL[50], 1.0f);

    poison = true;
    rig.device.runBlocks (1);
    // Counted once for the bad block, not once for each side or sample.
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 1);
    EXPECT_EQ (fx.resetCount, resetsBefore + 1);

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (ch.tapL[(size_t) i], 0.0f);
        ASSERT_EQ (ch.tapR[(size_t) i], 0.0f);
    }

    poison = false;
    // The very next good block is back at full level, with no lasting penalty for the insert.
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 1);
    EXPECT_FLOAT_EQ (ch.tapL[50], 1.0f);
    ch.inserts[0] = ch.inserts[1] = nullptr;
}

TEST (AudioEngine, AnInfiniteInsertOutputInTheRightChannelGivesSilenceToo)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    bool poison = false;
    TestEffect fx;
    // The very last sample of the right side and a negative infinity: a check that looked at the
    // left side, the start of the block or NaN alone would miss it.
    fx.custom = [&poison] (float*, float* r, const float*, const float*, int n)
    {
        if (poison)
            r[n - 1] = -std::numeric_limits<float>::infinity();
    };
    TestEffect after (2.0f);
    ch.inserts[0] = &fx;
    ch.inserts[1] = &after;
    rig.start();
    rig.device.runBlocks (3);

    poison = true;
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.engine->nonFiniteResetCount.load(), 1);
    EXPECT_EQ (after.inputLevelDb.load(), InsertEffect::silenceDb) << "the next insert hears the silence";

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (ch.tapR[(size_t) i], 0.0f);

    ch.inserts[0] = ch.inserts[1] = nullptr;
}

TEST (AudioEngine, EachInsertsInputLevelIsTheOutputLevelOfTheOneBefore)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    // Gains that give a different level after every insert: 0.5 becomes 1.5, then 0.375, then
    // 0.75.
    TestEffect first (3.0f), second (0.25f), third (2.0f);
    ch.inserts[0] = &first;
    ch.inserts[2] = &second;   // an empty slot between them
    ch.inserts[3] = &third;
    rig.start();
    rig.device.runBlocks (4);

    EXPECT_EQ (first.inputLevelDb.load(), InsertEffect::peakToDb (0.5f));
    EXPECT_EQ (first.outputLevelDb.load(), InsertEffect::peakToDb (1.5f));
    // Compared exactly: both readings describe the same samples, so they may not differ even by
    // rounding, and the empty slot between must change nothing.
    EXPECT_EQ (second.inputLevelDb.load(), first.outputLevelDb.load());
    EXPECT_EQ (second.outputLevelDb.load(), InsertEffect::peakToDb (0.375f));
    EXPECT_EQ (third.inputLevelDb.load(), second.outputLevelDb.load());
    EXPECT_EQ (third.outputLevelDb.load(), InsertEffect::peakToDb (0.75f));
    ch.inserts[0] = ch.inserts[2] = ch.inserts[3] = nullptr;
}

TEST (AudioEngine, InsertAddedFadesInAndBypassFadesOut)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (2);

    TestEffect fx (3.0f);
    // Put in while the channel is playing, so the change has to fade from the dry signal of 0.5 to
    // the insert's 1.5.
    ch.inserts[0] = &fx;
    rig.device.runBlocks (1);
    EXPECT_EQ (fx.resetCount, 1);   // an added insert starts from a clean state

    for (int i = 0; i < 512; ++i)
    {
        // The share of the insert's output, which reaches the full amount at sample 255.
        const float s = i < 256 ? (float) (i + 1) / 256.0f : 1.0f;
        ASSERT_NEAR (ch.tapL[(size_t) i], 1.5f * s + 0.5f * (1.0f - s), 1e-6f) << i;
    }

    ch.insertBypass[0] = true;
    rig.device.runBlocks (1);

    for (int i = 0; i < 512; ++i)
    {
        const float s = i < 256 ? (float) (i + 1) / 256.0f : 1.0f;
        // The same ramp the other way round. The insert has to go on running during it, as its
        // output is half of the mix.
        ASSERT_NEAR (ch.tapL[(size_t) i], 1.5f * (1.0f - s) + 0.5f * s, 1e-6f) << i;
    }

    // Replacing one insert by another fades from the old output to the new one.
    TestEffect other (0.0f);
    // Bypass off again, with one block to fade the first insert back in before it is replaced.
    ch.insertBypass[0] = false;
    rig.device.runBlocks (1);
    ch.inserts[0] = &other;
    rig.device.runBlocks (1);
    // The new insert gives 0, so what is heard is the old one fading: 1.5 * 0.5 = 0.75 at sample
    // 127, and exactly 0 after the fade.
    EXPECT_NEAR (ch.tapL[127], 1.5f * (1.0f - 128.0f / 256.0f), 1e-6f);
    EXPECT_EQ (ch.tapL[300], 0.0f);
    ch.inserts[0] = nullptr;
}

// The device's block size, how many blocks to run, and how many history points that should give.
struct HistoryRow
{
    int blockSize, blocks;
    std::uint32_t points;
};

class MeterHistory : public ::testing::TestWithParam<HistoryRow> {};

TEST_P (MeterHistory, OnePointPer480Samples)
{
    const auto row = GetParam();
    EngineRig rig ({ 2, 2, 48000.0, row.blockSize });
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    TestEffect fx;
    ch.inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (row.blocks);
    EXPECT_EQ (fx.historyCount.load(), row.points);
    // With no point written yet the history still holds its starting value of -100. Otherwise it
    // holds the level of 0.5, about -6.02 dB.
    EXPECT_NEAR (fx.inputHistory[0].load(), row.points > 0 ? 20.0f * std::log10 (0.5f) : -100.0f, 1e-4f);
    // The live level is there even in the row without a point, so it does not wait for the 480
    // samples.
    EXPECT_NEAR (fx.outputLevelDb.load(), 20.0f * std::log10 (0.5f), 1e-4f);
    ch.inserts[0] = nullptr;
}

// The samples left over after a point are carried on: 4 blocks of 128 are 512, one point, and 10
// blocks of 100 are 1000, two points.
INSTANTIATE_TEST_SUITE_P (Rows, MeterHistory, ::testing::Values (
    HistoryRow { 128, 3, 0 }, HistoryRow { 128, 4, 1 }, HistoryRow { 128, 8, 2 },
    HistoryRow { 480, 3, 3 }, HistoryRow { 100, 10, 2 }));

//==============================================================================
TEST (AudioEngine, AnOversizeBlockIsProcessedInPiecesOfThePreparedBlock)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    TestEffect fx;
    ch.inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);
    const int before = fx.processCount;
    // The device asked for 256 and 512 were prepared, so this block is longer than the engine's
    // buffers.
    rig.device.runBlockOfSize (1100);

    // 512 + 512 + 76, each piece of the signal as a block of its own: never silence.
    EXPECT_EQ (fx.processCount, before + 3);
    EXPECT_EQ (fx.longestBlock, 512);

    for (int i = 0; i < 1100; ++i)
        ASSERT_FLOAT_EQ (rig.out (0)[i], 0.5f) << i;

    // Splitting is neither an overrun nor a missed lock, so nothing is recorded, and the lock is
    // free again afterwards.
    EXPECT_EQ (rig.engine->history.count(), 0);
    EXPECT_EQ (rig.engine->lockMissCount.load(), 0);
    EXPECT_EQ (rig.engine->engineLock.load(), 0);

    // One such block is a driver's odd block, not a new size.
    EXPECT_FALSE (rig.engine->followDeviceBlock());
    // The normal size goes on as before, without a fade or a gap after the odd block.
    rig.device.runBlocks (1);
    EXPECT_FLOAT_EQ (rig.out (0)[100], 0.5f);
    ch.inserts[0] = nullptr;
}

class SkippedHolder : public ::testing::TestWithParam<const char*> {};

TEST_P (SkippedHolder, BusyLockGivesSilentSkippedBlockNamingTheHolder)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (2);

    // Held by the test's own thread while the blocks run on it. The callback must give up at once,
    // since waiting here would hang.
    rig.engine->lockEngine (GetParam());
    rig.device.runBlocks (2);
    rig.engine->unlockEngine();

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (rig.out (0)[i], 0.0f);

    EXPECT_EQ (rig.engine->lockMissCount.load(), 2);
    ASSERT_EQ (rig.engine->history.count(), 2);
    const auto& r = rig.engine->history[1];
    // The second of the two records. Sequence numbers start at 1, so place 1 holds number 2.
    EXPECT_EQ (r.kind, BlockRecord::skipped);
    EXPECT_EQ (r.sequence, 2);
    EXPECT_STREQ (r.lockHolder, GetParam());
    // No time is charged to a block that did no work, but its length is still noted: 128 samples
    // at 48 kHz are 2666.7 microseconds.
    EXPECT_EQ (r.tookUs, 0.0f);
    EXPECT_NEAR (r.blockUs, 128.0f * 1e6f / 48000.0f, 1e-2f);
    EXPECT_EQ (r.slowestType, -1);
    EXPECT_EQ (r.stageBMaxType, -1);
    EXPECT_NEAR (r.wallClock, 1767225601.0, 0.01);

    // With the lock free the next block plays at full level again.
    rig.device.runBlocks (1);
    EXPECT_FLOAT_EQ (rig.out (0)[10], 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Rows, SkippedHolder, ::testing::Values (
    "addChannel", "removeChannel", "updateOrder", "audioDeviceAboutToStart"));

// A writer still waiting for the lock is not its holder: blocks skipped meanwhile name
// the one that holds it, and the waiting writer only once it got the lock.
TEST (AudioEngine, SkippedBlocksNameTheHolderNotAWriterStillWaiting)
{
    EngineRig rig;
    rig.start();
    rig.engine->lockEngine ("addChannel");

    // The steps between the two threads are fixed by these flags: the writer says that it is about
    // to ask for the lock and that it has it, and the test says when to let go.
    std::atomic<bool> waiting { false }, holding { false }, release { false };
    std::thread writer ([&]
    {
        // Set before the call, as the call does not return while the test holds the lock.
        waiting = true;
        rig.engine->lockEngine ("removeChannel");
        holding = true;

        while (! release.load())
            std::this_thread::yield();

        rig.engine->unlockEngine();
    });

    while (! waiting.load())
        std::this_thread::yield();

    // More blocks than the ring holds, which gives the writer time to reach the lock and leaves
    // just records from this stretch.
    rig.device.runBlocks (200);
    const auto whileWaiting = rig.engine->blockHistory();
    // Read before the lock is let go; afterwards the writer may get it at any moment.
    const bool heldMeanwhile = holding.load();

    rig.engine->unlockEngine();
    while (! holding.load())
        std::this_thread::yield();

    // One block while the writer has the lock for sure, so its name must be in the newest record.
    rig.device.runBlocks (1);
    const auto onceHeld = rig.engine->blockHistory();

    release = true;
    writer.join();
    // Nobody holds the lock now, so this block is not skipped and adds no record.
    rig.device.runBlocks (1);

    EXPECT_FALSE (heldMeanwhile);
    // 200 blocks were skipped, but the ring keeps the last 128.
    ASSERT_EQ (whileWaiting.size(), 128u);
    for (const auto& r : whileWaiting)
        EXPECT_STREQ (r.lockHolder, "addChannel") << "record " << r.sequence;
    ASSERT_FALSE (onceHeld.empty());
    EXPECT_STREQ (onceHeld.back().lockHolder, "removeChannel");
    EXPECT_EQ (onceHeld.back().sequence, 201);
    // The count goes on beyond the ring's size: 200 under the first holder and 1 under the second.
    EXPECT_EQ (rig.engine->history.count(), 201);
}

TEST (AudioEngine, DeviceStartResetsCounters)
{
    EngineRig rig;
    rig.start();
    rig.engine->lockEngine ("updateOrder");
    rig.device.runBlocks (1);
    rig.engine->unlockEngine();
    EXPECT_EQ (rig.engine->lockMissCount.load(), 1);
    rig.device.stop();
    rig.start();
    // A start begins a new measurement, so the figures of the session before must not show in it.
    EXPECT_EQ (rig.engine->lockMissCount.load(), 0);
    EXPECT_EQ (rig.engine->overrunCount.load(), 0);
    EXPECT_EQ (rig.engine->peakLoad.load(), 0.0f);
    EXPECT_EQ (rig.engine->history.count(), 1);   // the ring survives restarts
}

TEST (AudioEngine, OverrunRecordWhenTheBlockTookTooLong)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    auto& ch = rig.addChannel (EngineChannel::audio, 3, hwIn1, masterOut);
    bool slow = false;
    TestEffect fx;
    // The insert moves the clock itself, so the block seems to take 12 ms without the test having
    // to wait.
    fx.custom = [&] (float*, float*, const float*, const float*, int) { if (slow) rig.clock.advanceMillis (12.0); };
    ch.inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (2);
    // The clock stood still during these blocks, so they took no time and left no record.
    EXPECT_EQ (rig.engine->history.count(), 0);

    slow = true;
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.engine->overrunCount.load(), 1);
    ASSERT_EQ (rig.engine->history.count(), 1);
    const auto& r = rig.engine->history[0];
    EXPECT_EQ (r.kind, BlockRecord::overrun);
    EXPECT_NEAR (r.tookUs, 12000.0f, 1.0f);
    // 512 samples at 48 kHz last 10.667 ms, so 12 ms is too long, a load of 1.125.
    EXPECT_NEAR (r.blockUs, 10666.667f, 0.01f);
    // Type and index point at the strip that took longest, audio channel 3, and the whole 12 ms
    // are put down to it.
    EXPECT_EQ (r.slowestType, 0);
    EXPECT_EQ (r.slowestIndex, 3);
    EXPECT_NEAR (r.slowestUs, 12000.0f, 1.0f);
    EXPECT_NEAR (r.levelsUs, 12000.0f, 1.0f);
    // Empty because the block did run; a holder is named for a skipped block.
    EXPECT_STREQ (r.lockHolder, "");
    EXPECT_GT (rig.engine->peakLoad.load(), 1.12f);
    ch.inserts[0] = nullptr;
}

// The time between two callbacks and whether it counts as late.
struct LateRow
{
    double gapMs;
    bool late;
};

class LateBlocks : public ::testing::TestWithParam<LateRow> {};

// A block lasts 10.667 ms, so the limit is 17.07 ms: a gap of 20 is late, 16 is not.
TEST_P (LateBlocks, LateWhenTheGapExceedsOnePointSixBlocks)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    rig.start();
    rig.device.runBlocks (1);   // the first callback has no gap
    rig.clock.advanceMillis (GetParam().gapMs);
    rig.device.runBlocks (1);

    ASSERT_EQ (rig.engine->history.count(), GetParam().late ? 1 : 0);

    if (GetParam().late)
    {
        EXPECT_EQ (rig.engine->history[0].kind, BlockRecord::late);
        EXPECT_NEAR (rig.engine->history[0].gapUs, (float) GetParam().gapMs * 1000.0f, 1.0f);
        // A late callback is not the fault of a channel, so none is named.
        EXPECT_EQ (rig.engine->history[0].slowestType, -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, LateBlocks, ::testing::Values (
    LateRow { 20.0, true }, LateRow { 16.0, false }, LateRow { 10.0, false }));

TEST (AudioEngine, ResetXrClearsTheFiguresAndMeasuresNoGapAcrossIt)
{
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    rig.start();
    rig.device.runBlocks (1);
    // Written by hand, so the reset has something to clear without real overruns being staged.
    rig.engine->overrunCount.store (3);
    rig.engine->lockMissCount.store (2);
    rig.engine->peakLoad.store (1.5f);

    // The time passes before the reset, so a reset that kept the time of the last block would make
    // the next one late.
    rig.clock.advanceMillis (40.0);
    rig.engine->resetXrFigures();
    EXPECT_EQ (rig.engine->overrunCount.load(), 0);
    EXPECT_EQ (rig.engine->lockMissCount.load(), 0);
    EXPECT_EQ (rig.engine->peakLoad.load(), 0.0f);

    rig.device.runBlocks (1);   // 40 ms after the last block, but the reset forgot it
    EXPECT_EQ (rig.engine->history.count(), 0);

    rig.clock.advanceMillis (40.0);
    rig.device.runBlocks (1);   // the gaps are measured again from here
    ASSERT_EQ (rig.engine->history.count(), 1);
    EXPECT_EQ (rig.engine->history[0].kind, BlockRecord::late);
}

TEST (AudioEngine, OversizeBlockCanStillBeLate)
{
    EngineRig rig ({ 2, 2, 48000.0, 256 });
    rig.start();
    rig.device.runBlocks (1);
    rig.clock.advanceMillis (40.0);
    // The limit follows this block's own length: 1.6 * 21.3 is 34.1 ms, which the gap of 40
    // exceeds.
    rig.device.runBlockOfSize (1024);   // 21.3 ms block, 40 ms gap
    ASSERT_EQ (rig.engine->history.count(), 1);
    EXPECT_EQ (rig.engine->history[0].kind, BlockRecord::late);
}

TEST (AudioEngine, HistoryRingWraps)
{
    ManualClock clock;
    auto engine = std::make_unique<AudioEngine> (clock);

    // One record more than the ring's 128 places, numbered through gapUs so that each can be
    // recognised.
    for (int i = 0; i < 129; ++i)
    {
        BlockRecord r;
        r.kind = BlockRecord::late;
        r.gapUs = (float) i;
        engine->pushBlockRecord (r);
    }

    // The count is the total ever pushed. The 129th record has replaced the first one at place 0,
    // and place 1 still holds the second.
    EXPECT_EQ (engine->history.count(), 129);
    EXPECT_EQ (engine->history[0].sequence, 129);
    EXPECT_EQ (engine->history[0].gapUs, 128.0f);
    EXPECT_EQ (engine->history[1].sequence, 2);
}

TEST (AudioEngine, EndOfBlockAdvancesTheBeatClockAlsoWhenSkipped)
{
    EngineRig rig ({ 2, 2, 48000.0, 480 });
    rig.start();
    rig.device.runBlocks (1);
    // 480 samples are 10 ms, which at 120 beats a minute is 0.02 beats.
    EXPECT_NEAR (beatClock::beatPosition().load(), 0.02, 1e-12);
    rig.engine->lockEngine ("updateOrder");
    // The block is skipped because of the lock, yet time has passed for the listener, so the
    // position must move on by the same amount.
    rig.device.runBlocks (1);
    rig.engine->unlockEngine();
    EXPECT_NEAR (beatClock::beatPosition().load(), 0.04, 1e-12);
}

//==============================================================================
TEST (AudioEngine, FaderMoveRampsOverOneBlock)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (2);

    // Changed between blocks, so the whole step from 1 to 0.5 has to be spread over the next one.
    ch.fader = 0.5f;   // about −6 dB
    rig.device.runBlocks (1);

    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR (rig.out (0)[i], 0.5f * (1.0f + (float) i * (0.5f - 1.0f) / 128.0f), 1e-6f) << i;

    rig.device.runBlocks (1);
    EXPECT_FLOAT_EQ (rig.out (0)[0], 0.25f);

    // Phase inversion ramps through zero over one block.
    ch.phase = true;
    rig.device.runBlocks (1);
    // From 0.5 to -0.5 the gain is zero half-way, at sample 64, so the sign turns without a jump.
    EXPECT_NEAR (rig.out (0)[64], 0.5f * (0.5f + 64.0f * (-1.0f) / 128.0f), 1e-6f);
    rig.device.runBlocks (1);
    EXPECT_FLOAT_EQ (rig.out (0)[0], -0.25f);
    // The gain kept for the next ramp includes the sign of the phase: -1 * 0.5.
    EXPECT_FLOAT_EQ (ch.gainState, -0.5f);
}

TEST (AudioEngine, SoloSilencesOthersButNotSafe)
{
    EngineRig rig ({ 4, 6, 48000.0, 128 });
    rig.constantInput (0.5f);
    // Three channels on three output pairs, so what is heard on a pair belongs to one channel.
    auto& soloed = rig.addChannel (EngineChannel::audio, 1, 1, hwPair1);
    auto& safe = rig.addChannel (EngineChannel::audio, 2, 2, 11);
    rig.addChannel (EngineChannel::audio, 3, 3, 12);
    soloed.solo = true;
    // Marked as safe, so the solo on the first channel must leave this one audible, while the
    // unmarked third one goes silent.
    safe.safe = true;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[5], 0.5f);
    EXPECT_FLOAT_EQ (rig.out (2)[5], 0.5f);
    EXPECT_EQ (rig.out (4)[5], 0.0f);
}

TEST (AudioEngine, PanGlidesWithTwentyFiveMillisecondsAndSnaps)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    rig.start();
    rig.device.runBlocks (2);

    ch.panDry[0] = 0.0f;   // the left output loses the left input
    rig.device.runBlocks (1);
    // The share of the remaining distance covered per sample for a time constant of 25 ms, about
    // 0.00083. After i + 1 samples (1 - c)^(i + 1) of the old value is left.
    const double c = 1.0 - std::exp (-1.0 / (48000.0 * 0.025));

    for (int i = 0; i < 128; i += 17)
        ASSERT_NEAR (rig.out (0)[i], 0.5 * std::pow (1.0 - c, i + 1), 1e-5) << i;

    // The right side's pan values have not changed and must not be touched by the glide.
    EXPECT_FLOAT_EQ (rig.out (1)[50], 0.5f);
    // 320 ms are nearly 13 time constants, which leaves about 3e-6. A glide alone would not arrive
    // at zero, so the value is set there once it is close.
    rig.device.runBlocks (120);   // about 320 ms: within 1e-5 and snapped
    EXPECT_EQ (ch.panState[0], 0.0f);
    EXPECT_EQ (rig.out (0)[0], 0.0f);
}

TEST (AudioEngine, WetPanMatrixWhenInsertsPlay)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    // Entries 0 and 1 feed the left output. They are cleared in the wet matrix while the dry one
    // keeps its defaults.
    ch.panWet[0] = 0.0f;
    ch.panWet[1] = 0.0f;
    TestEffect fx;
    ch.inserts[0] = &fx;
    rig.start();
    rig.device.runBlocks (3);
    // The left output is silent, so with an insert in place the wet matrix was used and not the
    // dry one.
    EXPECT_EQ (rig.out (0)[64], 0.0f);
    EXPECT_FLOAT_EQ (rig.out (1)[64], 0.5f);
    ch.inserts[0] = nullptr;
}

//==============================================================================
struct DelayRow
{
    bool send;
    int delay;
    int expectedDelay;
};

class DelayClamps : public ::testing::TestWithParam<DelayRow> {};

TEST_P (DelayClamps, ImpulseArrivesAfterTheClampedDelay)
{
    const auto row = GetParam();
    EngineRig rig ({ 2, 2, 48000.0, 512 });
    rig.device.setInputGenerator ([] (int, float* d, int n, std::int64_t first)
                                  { for (int i = 0; i < n; ++i) d[i] = first + i == 1000 ? 1.0f : 0.0f; });
    // With a send the main output is switched off, so there is a single way on which the impulse
    // can arrive.
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, row.send ? noOutput : hwPair1);

    if (row.send)
    {
        ch.sendIds[0] = 10;   // hardware output pair 1
        ch.sendGains[0] = 1.0f;
        ch.sendDelays[0] = row.delay;
    }
    else
    {
        ch.outputDelay = row.delay;
    }

    rig.start();
    std::int64_t heardAt = -1;

    // 24 blocks are 12288 samples, which covers the longest case, 1000 + 8191.
    for (int block = 0; block < 24 && heardAt < 0; ++block)
    {
        rig.device.runBlocks (1);

        for (int i = 0; i < 512; ++i)
            if (rig.out (0)[i] != 0.0f)
            {
                heardAt = block * 512 + i;
                EXPECT_FLOAT_EQ (rig.out (0)[i], 1.0f);
                EXPECT_FLOAT_EQ (rig.out (1)[i], 1.0f);
                break;
            }
    }

    // The impulse went in at frame 1000, so the rest is the delay.
    EXPECT_EQ (heardAt, 1000 + row.expectedDelay);
}

// A send holds 4095 samples at most and the main output 8191; smaller values pass unchanged, and 0
// adds no delay at all.
INSTANTIATE_TEST_SUITE_P (Rows, DelayClamps, ::testing::Values (
    DelayRow { true, 5000, 4095 }, DelayRow { true, 100, 100 },
    DelayRow { false, 9000, 8191 }, DelayRow { false, 300, 300 }, DelayRow { false, 0, 0 }));

TEST (AudioEngine, SendWhoseDestinationChangesRestartsFromZero)
{
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, noOutput);
    ch.sendIds[0] = 10;
    ch.sendGains[0] = 0.5f;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[5], 0.25f);

    ch.sendIds[0] = 11;   // pair 2
    // The gain already reached belongs to the old destination. That one is silent at once, and the
    // new one starts from 0 instead of jumping in.
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.out (0)[5], 0.0f);

    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR (rig.out (2)[i], 0.5f * (0.5f * (float) i / 128.0f), 1e-6f) << i;

    // Switched off: ramps to 0 over one block, then costs nothing.
    rig.device.runBlocks (1);
    ch.sendOff[0] = true;
    rig.device.runBlocks (1);
    EXPECT_NEAR (rig.out (2)[64], 0.25f * (1.0f - 64.0f / 128.0f), 1e-6f);
    rig.device.runBlocks (1);
    EXPECT_EQ (rig.out (2)[64], 0.0f);
    // The stored gain is back at exactly 0, so switching the send on again would ramp from there.
    EXPECT_EQ (ch.sendGainState[0], 0.0f);
}

TEST (AudioEngine, PreFaderSendIgnoresTheFader)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, noOutput);
    ch.sendIds[0] = 10;
    ch.sendGains[0] = 1.0f;
    ch.sendPre[0] = true;
    // With the fader shut a send taken after it would be silent, so the 0.5 that is heard was
    // taken before.
    ch.fader = 0.0f;
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[5], 0.5f);
}

TEST (AudioEngine, RoutingIntoMonoOutputsBusesGroupsAndMasters)
{
    EngineRig rig ({ 2, 8, 48000.0, 128 });
    rig.constantInput (0.5f);
    // A channel with a main output and extra ones sends the same signal to them all, and each kind
    // of destination is checked at its own outputs.
    auto& a = rig.addChannel (EngineChannel::audio, 1, hwIn1, 8);         // mono output 3
    a.extraOutputs[0] = 7300;                                               // bus 300: ignored
    a.extraOutputs[1] = 7012;                                               // bus 12: summed
    rig.addChannel (EngineChannel::audio, 2, 5012, 13);                     // reads bus 12, to pair 4
    auto& c = rig.addChannel (EngineChannel::audio, 3, hwIn1, 3);          // into Group 2
    c.fader = 0.5f;
    rig.addChannel (EngineChannel::group, 2, 0, 3);                         // Group 2 into itself
    rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    rig.addChannel (EngineChannel::master, 2, 0, 12);                       // pair 3
    // Master 2 is on another pair than Master 1, so the group's signal shows which of them it went
    // to.
    rig.start();
    rig.device.runBlocks (3);

    EXPECT_FLOAT_EQ (rig.out (2)[9], 0.5f);    // mono output: half of left plus half of right
    EXPECT_EQ (rig.out (3)[9], 0.0f);
    EXPECT_FLOAT_EQ (rig.out (6)[9], 0.5f);    // bus 12 heard by the second channel
    EXPECT_FLOAT_EQ (rig.out (7)[9], 0.5f);
    // The channel's fader gives 0.5 * 0.5 = 0.25, which the group passes on to the Master with its
    // own number rather than back into itself.
    EXPECT_FLOAT_EQ (rig.out (4)[9], 0.25f);   // the Group into its own number: Master 2
    EXPECT_FLOAT_EQ (rig.out (5)[9], 0.25f);
    EXPECT_EQ (rig.out (0)[9], 0.0f);          // Master 1 receives nothing
    // The bus that cannot be reached was not marked as used, while bus 12 was.
    EXPECT_EQ (rig.engine->busUsed[300], 0);
    EXPECT_EQ (rig.engine->busUsed[12], 1);
}

TEST (AudioEngine, RestartLeavesNoOldBusSums)
{
    EngineRig rig;
    rig.constantInput (0.5f);
    auto& sender = rig.addChannel (EngineChannel::audio, 1, hwIn1, noOutput);
    sender.sendIds[0] = 4;   // bus 3
    sender.sendGains[0] = 1.0f;
    rig.addChannel (EngineChannel::audio, 2, 15, hwPair1);   // reads bus 3
    rig.start();
    rig.device.runBlocks (3);
    // The signal comes by way of the bus, which so holds a sum when the device is stopped.
    EXPECT_FLOAT_EQ (rig.out (0)[50], 0.5f);

    rig.device.stop();
    rig.start();   // same block size: the bus buffer is kept
    rig.device.runBlocks (1);
    // The first block after the restart: anything left in the bus would be heard on top of the
    // 0.5. Sample 50 lies after the fade-in.
    EXPECT_FLOAT_EQ (rig.out (0)[50], 0.5f);
}

TEST (AudioEngine, AuxHeardByLaterChannelsOnly)
{
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    rig.constantInput (0.5f);
    // Registered before the aux that it listens to, so it runs first, when this block's aux output
    // does not exist yet.
    auto& early = rig.addChannel (EngineChannel::audio, 1, 0x61000001, hwPair1);
    rig.addChannel (EngineChannel::aux, 1, hwIn1, noOutput);
    auto& late = rig.addChannel (EngineChannel::audio, 2, 0x61000001, 11);
    rig.start();
    rig.device.runBlocks (3);
    // The early channel hears silence, not the aux output of the block before.
    EXPECT_EQ (rig.out (0)[9], 0.0f);
    EXPECT_FLOAT_EQ (rig.out (2)[9], 0.5f);
    (void) early; (void) late;
}

TEST (AudioEngine, CaptureRingFeedsAnApplicationInput)
{
    EngineRig rig;
    auto& ring = rig.engine->captureRings[2];
    ring.appHash = 0x123;
    // Left and right interleaved, 4096 frames of two channels; the three blocks below need 384.
    std::vector<float> frames (2 * 4096, 0.25f);
    ring.write (frames.data(), 4096, 2);
    rig.addChannel (EngineChannel::audio, 1, 0x50000123, masterOut);
    rig.start();
    rig.device.runBlocks (3);
    EXPECT_FLOAT_EQ (rig.out (0)[100], 0.25f);
    // Once a channel has read from the ring the buffer must not be marked as empty.
    EXPECT_FALSE (rig.engine->captureBuffer.clear);
}

//==============================================================================
TEST (AudioEngine, PadRecordingTapFillsAndFinishes)
{
    EngineRig rig;
    // A ramp that repeats after 100 samples, so a recorded value tells which frame it came from.
    rig.device.setInputGenerator ([] (int, float* d, int n, std::int64_t first)
                                  { for (int i = 0; i < n; ++i) d[i] = (float) ((first + i) % 100) * 0.01f; });
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto& tap = rig.engine->samplePads.recordingTap;
    // 300 samples are no multiple of the block, so the recording has to end in the middle of one.
    // The -1 filled in is a value the signal does not have.
    tap.capacity = 300;
    tap.left.assign (300, -1.0f);
    tap.right.assign (300, -1.0f);
    tap.source = 0 * 100 + 1 + 1;   // Audio channel 1
    rig.start();
    rig.device.runBlocks (1);       // the fade-in block is not recorded
    tap.state = SamplePads::RecordingTap::recording;
    rig.device.runBlocks (2);
    EXPECT_EQ (tap.state.load(), SamplePads::RecordingTap::recording);
    // Two blocks of 128 in full, with 44 places left for the third.
    EXPECT_EQ (tap.writePosition, 256);
    rig.device.runBlocks (1);
    // The audio side ends the recording itself once the buffer is full and does not write past it.
    EXPECT_EQ (tap.state.load(), SamplePads::RecordingTap::finished);
    EXPECT_EQ (tap.writePosition, 300);

    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ (tap.left[(size_t) i], (float) ((128 + i) % 100) * 0.01f) << i;

    // The other way to end: a stop asked for from outside is answered by the next block.
    tap.state = SamplePads::RecordingTap::stopAsked;
    rig.device.runBlocks (1);
    EXPECT_EQ (tap.state.load(), SamplePads::RecordingTap::finished);
}

TEST (AudioEngine, APadHitSoundsThroughTheSamplePadsSourceAndRecordsIntoAPadWithoutTouchingTheHeap)
{
    EngineRig rig;
    auto sample = std::make_shared<PadSample>();
    sample->left.assign (48000, 0.5f);
    sample->right.assign (48000, 0.25f);
    sample->length = 48000;
    sample->sampleRate = 48000.0;
    auto& pads = rig.engine->samplePads;
    // Otherwise the sample's level might be changed, and the outputs could not be compared with
    // 0.5 and 0.25.
    pads.normalize = false;
    pads.installSample (0, sample);

    auto& ch = rig.addChannel (EngineChannel::audio, 1, RoutingId::samplePadsSource, masterOut);
    rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    rig.start();
    rig.device.runBlocks (2);   // past the fade-in
    // Records the channel that plays pad 0 into pad 3, so both directions run at once. It is
    // called before counting starts, as setting up is not part of the audio path.
    ASSERT_TRUE (pads.startRecording (3, 0 * 100 + 1 + 1));   // Audio channel 1

    std::size_t allocations = 0;
    {
        AllocationCounter::ScopedArm arm;
        // Triggered inside the counted stretch, so the start of the pad is covered and not just
        // its steady playing.
        pads.pads[0].trigger = 1.0f;
        rig.device.runBlocks (4);
        // Read while the counter is armed. The checks stand outside the block, so that nothing
        // they allocate is counted.
        allocations = arm.allocations();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (pads.pads[0].playing.load());
    EXPECT_FLOAT_EQ (ch.tapL[100], 0.5f);
    EXPECT_FLOAT_EQ (ch.tapR[100], 0.25f);
    // Recording began before the hit, so the four counted blocks are in the buffer in full.
    EXPECT_EQ (pads.recordingTap.writePosition.load(), 4 * 128);
    EXPECT_FLOAT_EQ (pads.recordingTap.left[200], 0.5f);
    EXPECT_FLOAT_EQ (pads.recordingTap.right[200], 0.25f);
}

// The pads' and the Player's blocks reach channels, buses and outputs without an insert on
// the way: one that holds a NaN or an infinity is silence on each of those roads.
TEST (AudioEngine, APadOrPlayerBlockThatIsNotFiniteIsSilenceOnEveryRoad)
{
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    auto sample = std::make_shared<PadSample>();
    sample->left.assign (48000, 0.5f);
    sample->right.assign (48000, 0.5f);
    sample->left[300] = std::numeric_limits<float>::quiet_NaN();   // in the third block
    sample->length = 48000;
    sample->sampleRate = 48000.0;
    auto& pads = rig.engine->samplePads;
    pads.normalize = false;
    pads.installSample (0, sample);
    // Triggered before the start, so frame 300 of the sample falls in the block that covers frames
    // 256 to 383, the third.
    pads.pads[0].trigger = 1.0f;

    // The fault is on the right side here and on the left in the pad, so both sides are covered.
    rig.playTake ([] (int) { return 0.25f; }, [] (int i) { return i == 300 ? std::numeric_limits<float>::infinity() : 0.25f; });
    rig.engine->playerOutIds[0] = 11;   // hardware output pair 2, straight

    auto& padStrip = rig.addChannel (EngineChannel::audio, 1, RoutingId::samplePadsSource, masterOut);
    auto& playerStrip = rig.addChannel (EngineChannel::audio, 2, RoutingId::playerSource, masterOut);
    rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    rig.start();

    for (int block = 0; block < 5; ++block)
    {
        rig.device.runBlocks (1);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (rig.out (c)[i])) << "block " << block << ", output " << c << ", sample " << i;

        // The block holding frame 300 of both is silence through the strips and straight out.
        const bool poisoned = block == 2;
        // Both directions in one check: silent in the bad block and sounding in the others, so the
        // source recovers at once.
        EXPECT_EQ (padStrip.tapL[64] == 0.0f, poisoned) << block;
        EXPECT_EQ (playerStrip.tapR[64] == 0.0f, poisoned) << block;
        // Output 4 gets the player straight from the engine, with no channel between that could
        // have stopped the infinity.
        EXPECT_EQ (rig.out (3)[64] == 0.0f, poisoned) << block;
    }
}

TEST (AudioEngine, RecorderTakesMasterOneAfterItsFader)
{
    EngineRig rig;
    rig.engine->retroRecorder.enabled = true;
    rig.constantInput (0.5f);
    rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto& master = rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    master.fader = 0.5f;
    rig.start();
    // The ring exists once the device has been started with the recorder on, so it is fetched
    // after the start.
    auto* ring = rig.engine->retroRecorder.ring.load();
    ASSERT_NE (ring, nullptr);
    // 304 seconds at 48 kHz, 14592000 samples a side.
    EXPECT_EQ (ring->length, (std::int32_t) std::ceil (48000.0 * 304.0));
    rig.device.runBlocks (4);
    EXPECT_EQ (ring->writeCounter.load(), 4 * 128);
    // In the fourth block: the input of 0.5 behind a fader of 0.5, the same 0.25 that reaches the
    // output.
    EXPECT_FLOAT_EQ (ring->left[3 * 128 + 7], 0.25f);
    EXPECT_FLOAT_EQ (rig.out (0)[7], 0.25f);
}

TEST (AudioEngine, RecorderFromABus)
{
    EngineRig rig;
    rig.engine->retroRecorder.enabled = true;
    rig.engine->retroRecorder.source = 5003;   // bus 3
    rig.constantInput (0.5f);
    auto& ch = rig.addChannel (EngineChannel::audio, 1, hwIn1, noOutput);
    // A bus is named by one number as the target of a send and by another, 5003 above, as a source
    // of the recorder.
    ch.sendIds[0] = 4;   // bus 3
    ch.sendGains[0] = 1.0f;
    rig.start();
    rig.device.runBlocks (3);
    auto* ring = rig.engine->retroRecorder.ring.load();
    ASSERT_NE (ring, nullptr);
    // The first block is recorded as well, fade-in included, so the steady level is read from the
    // third.
    EXPECT_EQ (ring->writeCounter.load(), 3 * 128);
    EXPECT_FLOAT_EQ (ring->right[2 * 128 + 50], 0.5f);
}

//==============================================================================
TEST (AudioEngine, RegistrationGivesProvisionalOrder)
{
    EngineRig rig;
    auto& a1 = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto& m = rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    auto& a2 = rig.addChannel (EngineChannel::audio, 2, hwIn1, masterOut);
    auto& a3 = rig.addChannel (EngineChannel::audio, 3, hwIn1, masterOut);
    auto& e = *rig.engine;

    // The Master was registered second but stands last, since it has to run after the channels
    // that feed it.
    EXPECT_EQ (e.order, (std::vector<EngineChannel*> { &a1, &a2, &a3, &m }));
    // The number of channels before the Masters.
    EXPECT_EQ (e.serialCount, 3u);
    using L = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Ranges of places in the order, one channel to each. With no routing examined yet nothing may
    // run side by side, which is the careful choice.
    EXPECT_EQ (e.levels, (L { { 0, 1 }, { 1, 2 }, { 2, 3 } }));

    // Taking a channel out must close the gap in the order and number the ranges anew.
    e.removeChannel (a2);
    EXPECT_EQ (e.order, (std::vector<EngineChannel*> { &a1, &a3, &m }));
    EXPECT_EQ (e.levels, (L { { 0, 1 }, { 1, 2 } }));
    EXPECT_EQ (e.serialCount, 2u);
    EXPECT_EQ (e.channels.size(), 3u);
    EXPECT_EQ (e.jobPerm.size(), 4u);   // sized at the last registration

    // Channels registered after a start get block buffers of the prepared size.
    rig.start (480);
    auto& late = rig.addChannel (EngineChannel::audio, 4, hwIn1, masterOut);
    EXPECT_EQ ((int) late.workL.size(), 960);
    // One place more than the longest delay of 32767. The eight sends and the output delay have
    // 4096 and 8192 places for the same reason.
    EXPECT_EQ ((int) late.delayL.size(), 32768);
    EXPECT_EQ ((int) late.sendDelayR.size(), 8 * 4096);
    EXPECT_EQ ((int) late.outDelayL.size(), 8192);
}

TEST (AudioEngine, ADeviceInputBlockThatIsNotFiniteIsSilenceAndLeavesNothingInTheFilters)
{
    // Frame 300 of input 1 is a NaN and frame 700 of input 2 an infinity, through strips
    // whose high-pass would keep either for good.
    EngineRig rig ({ 2, 4, 48000.0, 128 });
    rig.device.setInputGenerator ([] (int channel, float* d, int n, std::int64_t first)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto frame = first + i;
            d[i] = channel == 0 && frame == 300   ? std::numeric_limits<float>::quiet_NaN()
                 : channel == 1 && frame == 700   ? -std::numeric_limits<float>::infinity()
                                                  : 0.5f * (float) std::sin (0.1309 * (double) frame);   // 1 kHz
        }
    });
    auto& first = rig.addChannel (EngineChannel::audio, 1, hwIn1, masterOut);
    auto& second = rig.addChannel (EngineChannel::audio, 2, sourceIdForInputChannel (2), masterOut);
    // The filters are what makes this case hard: they feed their output back, so one NaN let in
    // would stay in their state.
    first.hpfHz = 80.0f;
    second.hpfHz = 80.0f;
    rig.addChannel (EngineChannel::master, 1, 0, hwPair1);
    rig.start();

    // Frame 300 lies in block 2, frames 256 to 383, and frame 700 in block 5, frames 640 to 767.
    for (int block = 0; block < 8; ++block)
    {
        rig.device.runBlocks (1);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (rig.out (c)[i])) << "block " << block << ", output " << c << ", sample " << i;

        // The strip's block holding the bad frame goes silent (its filter rings out of the
        // step); the blocks after it carry the input again.
        const auto swing = [] (const std::vector<float>& tap)
        { return juce::FloatVectorOperations::findMaximum (tap.data() + 64, 64) - juce::FloatVectorOperations::findMinimum (tap.data() + 64, 64); };
        // A clean 1 kHz cycle takes 48 samples, so the 64 looked at hold its full swing of about
        // 1. A swing under 0.1 means the input was silenced, in that one block and in this strip
        // alone.
        EXPECT_EQ (swing (first.tapL) < 0.1f, block == 2) << block;
        EXPECT_EQ (swing (second.tapL) < 0.1f, block == 5) << block;
    }
}

} // namespace
} // namespace ondrel::test
