// The program on the private JACK server with "Test Thread Log" after a test tone in
// Audio 1: the plug-in is prepared with the device's own block, on the message thread, once
// at its insert and once more for each block the server changes to (a twin made aside,
// whose first block runs there too, before the audio thread has it); through an insert, a
// bypass, an un-bypass and block sizes the server changes under it (256, 1024, 128) the
// audio thread only processes it, in whole blocks of its announced length, and the tone
// reaches the strip's output at every size 12 dB down (what the plug-in does with a block
// of exactly that length). The status bar follows. With "Test Envelope" after it too, the
// Master, as the recorder takes it, never rises over its level in any 20 ms while the
// server's block goes 256, 512, 128, 256, and both plug-ins end prepared for 256 again.
#include "ChildOnJack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
using namespace ondrel;
using test::childOnJack::audioStrip1;
using test::childOnJack::setJackBlock;

constexpr int logSlot = 1;
constexpr float logToneDb = -12.0f;
constexpr float logPluginDb = -12.0f;

/** One line of the plug-in's log. */
struct LogLine
{
    juce::String call;
    bool realtime = false, mainThread = false;
    int block = 0;
};

class PluginThreadsOnJack : public test::childOnJack::PlugInOnJackTest
{
protected:
    PluginThreadsOnJack() : PlugInOnJackTest ("Test Thread Log") {}

    void SetUp() override
    {
        PlugInOnJackTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        log = tempHome.home().getChildFile ("threads.log");
        ::setenv ("ONDREL_TEST_THREAD_LOG", log.getFullPathName().toRawUTF8(), 1);
        openMixerWindow();
    }

    void TearDown() override
    {
        putBackJackBlock();

        ::unsetenv ("ONDREL_TEST_THREAD_LOG");
        PlugInOnJackTest::TearDown();
    }

    std::vector<LogLine> lines() const
    {
        std::vector<LogLine> result;
        juce::StringArray text;
        text.addLines (log.loadFileAsString());

        for (const auto& line : text)
        {
            const auto words = juce::StringArray::fromTokens (line, " ", "");

            if (words.size() < 6)
                continue;

            result.push_back ({ words[1], words[2] == "rt=1", words[3] == "main=1",
                                words[4].fromFirstOccurrenceOf ("=", false, false).getIntValue() });
        }

        return result;
    }

    /** The strip's loudest output over `ms`, in dBFS. */
    float outputPeakOver (ChannelStrip& strip, int ms) { return test::childOnJack::outputPeakOver (*mixer, strip, ms, 400); }

    /** The first Audio strip with the test tone at logToneDb in its first slot. */
    ChannelStrip* toneStrip()
    {
        auto* strip = audioStrip1 (*mixer);
        if (strip == nullptr)
            return nullptr;

        auto settings = captureStripSettings (*strip);
        settings.insertId[0] = test::testToneId;
        settings.insertNp[0] = 6;
        settings.insertParams[0] = { 0.0, 1000.0, logToneDb, 0.0, 0.0, 10.0 };
        applyStripSettings (*strip, settings);
        return strip;
    }

    juce::File log;
};

//==============================================================================
TEST_F (PluginThreadsOnJack, OnlyProcessingLeavesTheMessageThreadAndEachNewBlockIsPreparedForAside)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");
    const int startBlock = device->getCurrentBufferSizeSamples();

    auto* strip = toneStrip();
    ASSERT_NE (strip, nullptr);
    const auto dry = outputPeakOver (*strip, 200);
    ASSERT_NEAR (dry, logToneDb, 1.0f) << "the tone reaches the strip's output";

    // Inserted as the user does: prepared once, for the device's block.
    strip->addInsertSlotItem (logSlot, pluginId, {});
    strip->insertBoxes[logSlot].setSelectedId (pluginId, juce::sendNotificationSync);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return dynamic_cast<HostedPluginEffect*> (strip->insertEffects[logSlot].get()) != nullptr; },
                                            5000))
        << warnings.joinIntoString ("\n");
    EXPECT_NEAR (outputPeakOver (*strip, 200), dry + logPluginDb, 0.5f) << "at " << startBlock;

    // Bypassed and back: the plug-in as it was, nothing but its blocks.
    strip->bypassButtons[logSlot].setToggleState (true, juce::sendNotificationSync);
    EXPECT_NEAR (outputPeakOver (*strip, 200), dry, 0.5f);
    strip->bypassButtons[logSlot].setToggleState (false, juce::sendNotificationSync);
    EXPECT_NEAR (outputPeakOver (*strip, 200), dry + logPluginDb, 0.5f);

    // The server's block size changes under the running project: prepared again (a twin,
    // aside) for each new block, which takes over within a few seconds.
    auto* hosted = dynamic_cast<HostedPluginEffect*> (strip->insertEffects[logSlot].get());
    ASSERT_NE (hosted, nullptr);
    std::vector<int> setUps { startBlock };

    for (const int frames : { 256, 1024, 128 })
    {
        ASSERT_TRUE (setJackBlock (frames)) << frames;
        changedBlock = true;
        setUps.push_back (frames);

        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->statusLabel.getText().startsWith (juce::String (frames) + " smp"); },
                                                5000))
            << mixer->statusLabel.getText();
        EXPECT_NEAR (outputPeakOver (*strip, 300), dry + logPluginDb, 0.5f) << "at " << frames;
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return hosted->blockSize() == frames && ! hosted->isGathering() && ! hosted->hasTwin(); },
                                                15000))
            << "prepared for " << hosted->blockSize() << " at " << frames;
    }

    const auto all = lines();
    ASSERT_FALSE (all.empty()) << "the plug-in wrote no log";
    std::vector<int> prepared;
    juce::StringArray offTheMessageThread;

    // A block on the message thread is only a twin's first, right after its prepare there.
    int warmUpsAllowed = 0;
    for (const auto& line : all)
    {
        if (line.call == "process")
        {
            if (line.mainThread)
            {
                EXPECT_GT (warmUpsAllowed, 0) << "a block on the message thread that is no twin's first";
                --warmUpsAllowed;
            }
            continue;
        }

        if (line.call == "prepare" && line.mainThread)
            warmUpsAllowed = 1;

        if (line.realtime || ! line.mainThread)
            offTheMessageThread.add (line.call + (line.realtime ? " (realtime)" : ""));

        if (line.call == "prepare")
            prepared.push_back (line.block);
    }

    EXPECT_TRUE (offTheMessageThread.isEmpty()) << offTheMessageThread.joinIntoString (", ");
    EXPECT_EQ (prepared, setUps);

    // Its last blocks are whole blocks of the shortest size it was prepared for.
    int lastProcess = 0;
    for (const auto& line : all)
        if (line.call == "process")
            lastProcess = line.block;
    EXPECT_EQ (lastProcess, 128);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

//==============================================================================
TEST_F (PluginThreadsOnJack, APlugInWhosePrepareTakesTwoSecondsNeverSilencesTheOtherStrips)
{
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";
    auto* strip = toneStrip();
    ASSERT_NE (strip, nullptr);
    ASSERT_NEAR (outputPeakOver (*strip, 200), logToneDb, 1.0f);

    // Another thread watches the device callback every 5 ms while the plug-in goes into the
    // slot after the tone, prepares for 2 s on the message thread, is bypassed and comes
    // back: blocks go on at their pace, none skipped (silent) and none late.
    ::setenv ("ONDREL_TEST_THREAD_LOG_PREPARE_MS", "2000", 1);
    auto& engine = *AudioEngine::current();
    const auto skippedBefore = engine.lockMissCount.load();
    const auto overrunsBefore = engine.overrunCount.load();
    std::atomic<bool> watching { true };
    std::atomic<juce::uint32> longestStallMs { 0 };
    std::thread watcher ([&]
    {
        auto last = engine.callbackCount.load();
        auto since = juce::Time::getMillisecondCounter();

        while (watching)
        {
            juce::Thread::sleep (5);
            const auto now = juce::Time::getMillisecondCounter();

            if (const auto count = engine.callbackCount.load(); count != last)
            {
                last = count;
                since = now;
            }

            longestStallMs = std::max (longestStallMs.load(), now - since);
        }
    });

    const auto started = juce::Time::getMillisecondCounter();
    strip->addInsertSlotItem (logSlot, pluginId, {});
    strip->insertBoxes[logSlot].setSelectedId (pluginId, juce::sendNotificationSync);
    const bool arrived = test::runMessageLoopUntil ([&] { return dynamic_cast<HostedPluginEffect*> (strip->insertEffects[logSlot].get()) != nullptr; },
                                                    8000);
    const auto tookMs = juce::Time::getMillisecondCounter() - started;
    strip->bypassButtons[logSlot].setToggleState (true, juce::sendNotificationSync);
    test::runMessageLoopFor (300);
    strip->bypassButtons[logSlot].setToggleState (false, juce::sendNotificationSync);
    test::runMessageLoopFor (500);
    watching = false;
    watcher.join();
    ::unsetenv ("ONDREL_TEST_THREAD_LOG_PREPARE_MS");

    ASSERT_TRUE (arrived) << warnings.joinIntoString ("\n") << log.loadFileAsString();
    EXPECT_GE (tookMs, 2000u) << "the prepare did not take its time";
    EXPECT_LT (longestStallMs.load(), 100u) << "the device's blocks stopped";
    EXPECT_EQ (engine.lockMissCount.load(), skippedBefore) << "blocks were skipped (silent)";
    EXPECT_EQ (engine.overrunCount.load(), overrunsBefore) << "blocks overran";
    EXPECT_NEAR (outputPeakOver (*strip, 200), logToneDb + logPluginDb, 0.5f) << "the plug-in plays after it";

    int prepares = 0;
    for (const auto& line : lines())
        prepares += line.call == "prepare" ? 1 : 0;
    EXPECT_EQ (prepares, 1) << "the un-bypass prepared it again";
}

//==============================================================================
/** The tone strip with the block-strict "Test Thread Log" and "Test Envelope" after it,
    on a server at 256 frames from the start. */
class PluginsAcrossBlockSizes : public PluginThreadsOnJack
{
protected:
    void SetUp() override
    {
        // The server's block is 256 before the program opens it.
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") != nullptr)
        {
            ASSERT_TRUE (setJackBlock (256));
            changedBlock = true;
        }

        PluginThreadsOnJack::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        envelope = test::childOnJack::knowTestBundleOnDisk ("Test Envelope");
        ASSERT_TRUE (envelope.name.isNotEmpty());

        // Both known to the process's host (each of the two calls lists only its own).
        if (auto& host = PluginHost::instance(); host.isLoaded())
        {
            host.knownList().addType (description);
            host.knownList().addType (envelope);
            host.rebuildIds();
        }

        envelopeId = PluginIds::hashIdOf (envelope.createIdentifierString());
    }

    HostedPluginEffect* insertInto (ChannelStrip& strip, int slot, int id)
    {
        strip.addInsertSlotItem (slot, id, {});
        strip.insertBoxes[(size_t) slot].setSelectedId (id, juce::sendNotificationSync);
        HostedPluginEffect* hosted = nullptr;
        test::runMessageLoopUntil ([&]
        {
            hosted = dynamic_cast<HostedPluginEffect*> (strip.insertEffects[(size_t) slot].get());
            return hosted != nullptr;
        }, 5000);
        return hosted;
    }

    juce::PluginDescription envelope;
    int envelopeId = 0;
};

/** The loudest sample of Master 1 in each 20 ms of what the recorder took from `from` to
    `to` (its frame counts), in dBFS. */
std::vector<float> windowPeaks (const RetroRecorder::Ring& ring, std::int64_t from, std::int64_t to)
{
    const auto window = (std::int64_t) (ring.sampleRate * 0.02);
    std::vector<float> peaks;

    for (auto start = from; start + window <= to; start += window)
    {
        float peak = 0.0f;

        for (auto k = start; k < start + window; ++k)
        {
            const auto at = (size_t) (k % ring.length);
            peak = std::max ({ peak, std::abs (ring.left[at]), std::abs (ring.right[at]) });
        }

        peaks.push_back (juce::Decibels::gainToDecibels (peak, -100.0f));
    }

    return peaks;
}

TEST_F (PluginsAcrossBlockSizes, TheMasterNeverRisesWhenTheServersBlockChangesUnderABlockStrictPlugInAndAnEnvelope)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), 256);
    auto* strip = toneStrip();
    ASSERT_NE (strip, nullptr);
    auto* strict = insertInto (*strip, 1, pluginId);
    auto* shaper = insertInto (*strip, 2, envelopeId);
    ASSERT_NE (strict, nullptr) << warnings.joinIntoString ("\n");
    ASSERT_NE (shaper, nullptr) << warnings.joinIntoString ("\n");

    // The envelope settles at -12 dB; the recorder takes the Master from here.
    mixer->startRetroRecording();
    test::runMessageLoopFor (1500);
    auto* ring = mixer->engine.retroRecorder.ring.load();
    ASSERT_NE (ring, nullptr) << "the recorder took no ring";

    const auto settled = ring->writeCounter.load();
    test::runMessageLoopFor (400);
    const auto before = windowPeaks (*ring, settled, ring->writeCounter.load());
    ASSERT_FALSE (before.empty());
    const float level = *std::max_element (before.begin(), before.end());
    ASSERT_NEAR (level, logToneDb + 2.0f * logPluginDb, 1.5f) << "the tone, 12 dB down through each plug-in";

    struct Step
    {
        int frames;
        std::int64_t from = 0, to = 0;
    };
    std::vector<Step> steps { { 512 }, { 128 }, { 256 } };

    for (auto& step : steps)
    {
        step.from = ring->writeCounter.load();
        ASSERT_TRUE (setJackBlock (step.frames)) << step.frames;
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->statusLabel.getText().startsWith (juce::String (step.frames) + " smp"); },
                                                5000))
            << mixer->statusLabel.getText();
        test::runMessageLoopFor (1500);
        step.to = ring->writeCounter.load();
    }

    for (const auto& step : steps)
    {
        const auto peaks = windowPeaks (*ring, step.from, step.to);
        ASSERT_GT (peaks.size(), 10u) << step.frames;

        for (size_t w = 0; w < peaks.size(); ++w)
            EXPECT_LE (peaks[w], level + 3.0f) << "at " << step.frames << " frames, window " << w << " of " << peaks.size();

        EXPECT_NEAR (peaks.back(), level, 1.5f) << "back at its level at " << step.frames << " frames";
    }

    // Neither was reset or prepared in place: each went on in twins, and back at 256 both
    // are prepared for it again within a few seconds.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
    {
        return strict->blockSize() == 256 && shaper->blockSize() == 256 && ! strict->isGathering() && ! shaper->isGathering();
    }, 15000)) << strict->blockSize() << " and " << shaper->blockSize();
    EXPECT_GE (strict->twinsTakenOver(), 1);
    EXPECT_GE (shaper->twinsTakenOver(), 1);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    mixer->stopRetroRecording();
}

} // namespace
