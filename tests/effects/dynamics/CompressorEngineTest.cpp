// The Compressor in a channel of the real engine, keyed by another channel.

#include "DynamicsTestSupport.h"
#include "FakeAudioDevice.h"
#include "ManualClock.h"

#include "effects/dynamics/Compressor.h"
#include "engine/AudioEngine.h"
#include "engine/BeatClock.h"
#include "engine/EngineChannel.h"

namespace ondrel::test
{
namespace
{

struct CompressorInAChannel : DynamicsTest
{
    CompressorInAChannel()
    {
        clock.advanceMillis (1000.0);   // a performance counter is never 0
        engine.retroRecorder.enabled = false;
        device.setInputGenerator ([] (int, float* d, int n, std::int64_t)
                                  { juce::FloatVectorOperations::fill (d, 0.5f, n); });
        channel.type = EngineChannel::audio;
        channel.index = 1;
        channel.inputId = 1;    // hardware input 1
        channel.outputId = 1;   // Master 1
        channel.active = true;
        engine.addChannel (channel);
        channel.inserts[0] = &comp;
    }

    ~CompressorInAChannel() override
    {
        device.stop();
        channel.inserts[0] = nullptr;
        engine.removeChannel (channel);
    }

    void run (int blocks)
    {
        juce::BigInteger channels;
        channels.setRange (0, 2, true);
        device.open (channels, channels, 48000.0, 128);
        device.start (&engine);
        device.runBlocks (blocks);
    }

    ManualClock clock;
    AudioEngine engine { clock };
    FakeAudioIODevice device { { 2, 2, 48000.0, 128 } };
    EngineChannel channel;
    Compressor comp;
};

TEST_F (CompressorInAChannel, KeySourceOfAMissingStripGivesNoReduction)
{
    comp.setParam (Compressor::keySource, 3 * 100 + 7 + 1);   // Group 7, which does not exist
    run (40);
    EXPECT_EQ (comp.meterValues[0].load(), 0.0f);
    EXPECT_NEAR (comp.outputLevelDb.load(), comp.inputLevelDb.load(), 1e-3f);
}

TEST_F (CompressorInAChannel, OwnInputAsKeyReduces)
{
    run (40);   // 0.5 is 12 dB over the threshold: 9 dB of reduction once settled
    EXPECT_NEAR (comp.meterValues[0].load(), -9.0f, 0.05f);
    EXPECT_NEAR (comp.outputLevelDb.load() - comp.inputLevelDb.load(), -9.0f, 0.05f);
}

} // namespace
} // namespace ondrel::test
