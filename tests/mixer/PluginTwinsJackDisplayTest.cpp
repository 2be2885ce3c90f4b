// The program on the private JACK server with a 1 kHz tone in Audio 1 (steady, or with
// pauses: a square tremolo at full depth) and after it a test plug-in that behaves as
// released ones do: one whose processing takes a gain only when it arrives while the
// plug-in is prepared, one that moves a parameter of its own 20 times a second through
// the host, one of which every instance after the first in the process takes 3 s to make
// (the slot's own, after the host's look at the module: it gets no twin). The server's
// block goes 256 -> 128 -> 512 -> 256 or 1024 -> 64 -> 1024 under it, and through every
// change: in each 20 ms the Master, as the recorder takes it, never rises 3 dB over its
// level before nor falls 2 dB under it (pauses aside); from 6 s after a change each side
// is within 1.5 dB of its level before; at most 3 instances of the plug-in are made a
// change; and the message thread never holds for more than 100 ms.
#include "ChildOnJack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The unity build shares one unnamed namespace among the files of a chunk.
namespace
{
namespace twins
{
using namespace ondrel;
using test::childOnJack::audioStrip1;
using test::childOnJack::setJackBlock;

constexpr int tremoloId = 26;
constexpr int pluginSlot = 2;
constexpr float toneDb = -12.0f;
constexpr float pluginDb = -12.0f;
constexpr double secondsAfterEachChange = 7.0;
constexpr double settledAfterSeconds = 6.0;

/** A test plug-in as a released one behaves, and how the user sets it. */
struct Kind
{
    const char* name;
    const char* bundle;
    const char* variable;       ///< switches the behaviour on where instances are made
    const char* value;
    const char* parameter;      ///< set in the plug-in's window after the insert (or none)
    float normalised;
};

const Kind preparedOnly { "TakesItsGainOnlyWhilePrepared", "Test Gain", "ONDREL_TEST_GAIN_WHEN_PREPARED", "1", "Gain", 0.25f / 4.0f };
const Kind movesItself { "MovesAParameterOfItsOwn", "Test Envelope", "ONDREL_TEST_ENVELOPE_MOVES", "1", nullptr, 0.0f };
const Kind slowToMake { "SlowToMakeFromItsSecondInstanceOn", "Test Thread Log", "ONDREL_TEST_SLOW_MAKE_MS", "3000", nullptr, 0.0f };

struct Sequence
{
    const char* name;
    int start;
    std::vector<int> changes;
};

const Sequence shorterAndLonger { "From256To128To512To256", 256, { 128, 512, 256 } };
const Sequence dipAndBack { "From1024To64To1024", 1024, { 64, 1024 } };

struct Case
{
    const Kind* kind;
    const Sequence* sequence;
    bool pauses;
};

std::string nameOf (const Case& c)
{
    return std::string (c.kind->name) + "_" + c.sequence->name + (c.pauses ? "_ToneWithPauses" : "_SteadyTone");
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return nameOf (info.param);
}

/** How a case prints in a test's listing. */
void PrintTo (const Case& c, std::ostream* os)
{
    *os << nameOf (c);
}

//==============================================================================
/** How long the message thread keeps a message waiting: another thread posts one every
    10 ms and takes the longest time one took to arrive. */
class MessageThreadWatch
{
public:
    MessageThreadWatch()
        : poster ([this]
          {
              while (! stopping.load())
              {
                  auto arrived = std::make_shared<std::atomic<bool>> (false);
                  const auto posted = juce::Time::getMillisecondCounterHiRes();
                  juce::MessageManager::callAsync ([arrived] { arrived->store (true); });

                  while (! arrived->load() && ! stopping.load())
                      juce::Thread::sleep (1);

                  if (arrived->load())
                      longest.store (std::max (longest.load(), juce::Time::getMillisecondCounterHiRes() - posted));

                  juce::Thread::sleep (10);
              }
          })
    {
    }

    ~MessageThreadWatch() { stop(); }

    /** The longest wait seen, in ms. */
    double stop()
    {
        stopping.store (true);
        if (poster.joinable())
            poster.join();
        return longest.load();
    }

private:
    std::atomic<bool> stopping { false };
    std::atomic<double> longest { 0.0 };
    std::thread poster;
};

/** The loudest sample of each side of the Master in each 20 ms of what the recorder took
    from `from` to `to` (its frame counts), in dBFS. */
struct WindowPeaks
{
    std::vector<float> left, right;
};

WindowPeaks windowPeaks (const RetroRecorder::Ring& ring, std::int64_t from, std::int64_t to)
{
    const auto window = (std::int64_t) (ring.sampleRate * 0.02);
    WindowPeaks peaks;

    for (auto start = from; start + window <= to; start += window)
    {
        float l = 0.0f, r = 0.0f;

        for (auto k = start; k < start + window; ++k)
        {
            const auto at = (size_t) (k % ring.length);
            l = std::max (l, std::abs (ring.left[at]));
            r = std::max (r, std::abs (ring.right[at]));
        }

        peaks.left.push_back (juce::Decibels::gainToDecibels (l, -100.0f));
        peaks.right.push_back (juce::Decibels::gainToDecibels (r, -100.0f));
    }

    return peaks;
}

/** Whether window w carries the tone: with pauses, it and both its neighbours are well
    above silence on both sides (a window at a pause's edge holds part of a ramp); without
    them, every window. */
bool carriesTheTone (const WindowPeaks& p, size_t w, float level, bool pauses)
{
    if (! pauses)
        return true;

    const auto on = [&] (size_t k) { return k < p.left.size() && p.left[k] > level - 20.0f && p.right[k] > level - 20.0f; };
    return w > 0 && on (w - 1) && on (w) && on (w + 1);
}

//==============================================================================
class PluginTwinsOnJack : public test::childOnJack::PlugInOnJackTest, public ::testing::WithParamInterface<Case>
{
protected:
    PluginTwinsOnJack() : PlugInOnJackTest (GetParam().kind->bundle) {}

    void SetUp() override
    {
        // The server's block is the sequence's first before the program opens it.
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") != nullptr)
        {
            ASSERT_TRUE (setJackBlock (GetParam().sequence->start));
            changedBlock = true;
        }

        PlugInOnJackTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        // Instances are counted from here on (the description above was read without one).
        madeLog = tempHome.home().getChildFile ("made.log");
        ::setenv ("ONDREL_TEST_MADE_LOG", madeLog.getFullPathName().toRawUTF8(), 1);
        ::setenv (GetParam().kind->variable, GetParam().kind->value, 1);

        openMixerWindow();
    }

    void TearDown() override
    {
        putBackJackBlock();

        PlugInOnJackTest::TearDown();
        ::unsetenv ("ONDREL_TEST_MADE_LOG");
        ::unsetenv (GetParam().kind->variable);
    }

    /** Instances of the plug-in made since SetUp. */
    int instancesMade() const
    {
        juce::StringArray lines;
        lines.addLines (madeLog.loadFileAsString());
        lines.removeEmptyStrings();
        return lines.size();
    }

    /** The server's block changed by another thread, the message loop running meanwhile. */
    bool changeServerBlock (int frames)
    {
        std::atomic<bool> done { false }, changed { false };
        std::thread tool ([&]
        {
            changed = setJackBlock (frames);
            done = true;
        });
        test::runMessageLoopUntil ([&] { return done.load(); }, 15000);
        tool.join();
        return changed;
    }

    juce::File madeLog;
};

TEST_P (PluginTwinsOnJack, SoundsAsBeforeThroughEveryBlockChangeWithFewInstancesAndTheWindowAnswering)
{
    const auto& c = GetParam();
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), c.sequence->start);

    // The tone (with the tremolo's pauses: 250 ms on, 250 ms off), then the plug-in.
    auto* strip = audioStrip1 (*mixer);
    ASSERT_NE (strip, nullptr);
    auto settings = captureStripSettings (*strip);
    settings.insertId[0] = test::testToneId;
    settings.insertNp[0] = 6;
    settings.insertParams[0] = { 0.0, 1000.0, toneDb, 0.0, 0.0, 10.0 };

    if (c.pauses)
    {
        // Free, 2 Hz, square, 100 %, no stereo offset, phase 0, 1 ms smoothing.
        settings.insertId[1] = tremoloId;
        settings.insertNp[1] = 8;
        settings.insertParams[1] = { 0.0, 2.0, 7.0, 2.0, 100.0, 0.0, 0.0, 1.0 };
    }

    applyStripSettings (*strip, settings);

    strip->addInsertSlotItem (pluginSlot, pluginId, {});
    strip->insertBoxes[(size_t) pluginSlot].setSelectedId (pluginId, juce::sendNotificationSync);
    HostedPluginEffect* hosted = nullptr;
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        hosted = dynamic_cast<HostedPluginEffect*> (strip->insertEffects[(size_t) pluginSlot].get());
        return hosted != nullptr && hosted->isPrepared();
    }, 10000))
        << warnings.joinIntoString ("\n");

    // Set as the user sets it in the plug-in's own window, while it plays.
    if (c.kind->parameter != nullptr)
    {
        auto* value = test::findParameter (hosted->plugin(), c.kind->parameter);
        ASSERT_NE (value, nullptr) << c.kind->parameter;
        value->beginChangeGesture();
        value->setValueNotifyingHost (c.kind->normalised);
        value->endChangeGesture();
    }

    // The recorder takes the Master from here; the level before the changes.
    mixer->startRetroRecording();
    test::runMessageLoopFor (1500);
    auto* ring = mixer->engine.retroRecorder.ring.load();
    ASSERT_NE (ring, nullptr) << "the recorder took no ring";

    const auto settled = ring->writeCounter.load();
    test::runMessageLoopFor (600);
    const auto before = windowPeaks (*ring, settled, ring->writeCounter.load());
    ASSERT_GT (before.left.size(), 10u);
    const float levelL = *std::max_element (before.left.begin(), before.left.end());
    const float levelR = *std::max_element (before.right.begin(), before.right.end());
    ASSERT_NEAR (levelL, toneDb + pluginDb, 1.5f) << "the tone, 12 dB down through the plug-in";
    ASSERT_NEAR (levelR, toneDb + pluginDb, 1.5f);

    struct Step
    {
        int frames;
        std::int64_t from = 0, to = 0;
        int madeBefore = 0, madeAfter = 0;
    };
    std::vector<Step> steps;
    const auto rate = ring->sampleRate;
    MessageThreadWatch watch;

    for (const int frames : c.sequence->changes)
    {
        Step step { frames };
        step.from = ring->writeCounter.load();
        step.madeBefore = instancesMade();
        EXPECT_TRUE (changeServerBlock (frames)) << frames;
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return mixer->statusLabel.getText().startsWith (juce::String (frames) + " smp"); },
                                                5000))
            << mixer->statusLabel.getText();
        const auto end = step.from + (std::int64_t) (rate * secondsAfterEachChange);
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ring->writeCounter.load() >= end; }, 15000)) << "the Master stopped at " << frames;
        step.to = ring->writeCounter.load();
        step.madeAfter = instancesMade();
        steps.push_back (step);
    }

    const auto longestHoldMs = watch.stop();

    for (const auto& step : steps)
    {
        const auto peaks = windowPeaks (*ring, step.from, step.to);
        const auto firstSettled = (size_t) (settledAfterSeconds / 0.02);
        ASSERT_GT (peaks.left.size(), firstSettled) << step.frames;
        /** Windows found, and the first of them. */
        struct Found
        {
            int count = 0;
            juce::String first;
        } rises, dips, offL, offR;

        for (size_t w = 0; w < peaks.left.size(); ++w)
        {
            const auto note = [&] (Found& found)
            {
                if (found.count++ == 0)
                    found.first = juce::String (step.frames) + " frames, " + juce::String ((double) w * 0.02, 2) + " s: L "
                                  + juce::String (peaks.left[w], 1) + " R " + juce::String (peaks.right[w], 1) + " dB";
            };

            if (peaks.left[w] > levelL + 3.0f || peaks.right[w] > levelR + 3.0f)
                note (rises);

            if (! carriesTheTone (peaks, w, std::min (levelL, levelR), c.pauses))
                continue;

            if (peaks.left[w] < levelL - 2.0f || peaks.right[w] < levelR - 2.0f)
                note (dips);

            if (w >= firstSettled)
            {
                if (std::abs (peaks.left[w] - levelL) > 1.5f)
                    note (offL);
                if (std::abs (peaks.right[w] - levelR) > 1.5f)
                    note (offR);
            }
        }

        EXPECT_EQ (rises.count, 0) << "windows 3 dB over the level before (" << levelL << ", " << levelR << " dB); first at " << rises.first;
        EXPECT_EQ (dips.count, 0) << "windows 2 dB under the level before; first at " << dips.first;
        EXPECT_EQ (offL.count, 0) << "left windows off by 1.5 dB 6 s after the change; first at " << offL.first;
        EXPECT_EQ (offR.count, 0) << "right windows off by 1.5 dB 6 s after the change; first at " << offR.first;
        EXPECT_LE (step.madeAfter - step.madeBefore, 3) << "instances made for the change to " << step.frames;
    }

    EXPECT_LE (longestHoldMs, 100.0) << "the message thread held a message this long (ms)";
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    mixer->stopRetroRecording();
}

INSTANTIATE_TEST_SUITE_P (ReleasedLikePlugIns, PluginTwinsOnJack,
                          ::testing::Values (Case { &preparedOnly, &shorterAndLonger, false }, Case { &preparedOnly, &shorterAndLonger, true },
                                             Case { &preparedOnly, &dipAndBack, false }, Case { &preparedOnly, &dipAndBack, true },
                                             Case { &movesItself, &shorterAndLonger, false }, Case { &movesItself, &shorterAndLonger, true },
                                             Case { &movesItself, &dipAndBack, false }, Case { &movesItself, &dipAndBack, true },
                                             Case { &slowToMake, &shorterAndLonger, false }, Case { &slowToMake, &shorterAndLonger, true },
                                             Case { &slowToMake, &dipAndBack, false }, Case { &slowToMake, &dipAndBack, true }),
                          caseName);

} // namespace twins
} // namespace
