/*
 * Checks that TakeLoader reads a take file away from the message thread and hands the result to a
 * callback on it, which runs only while a test runs the message loop. A read reports its progress
 * through keepGoing and ends when that answers false; a new load, a cancel or the loader's end
 * brings this about, and the result of such a read is never delivered. The overview that comes
 * with a take holds one peak per block of frames, and must give the same peak for a range as a
 * scan of its frames.
 */
#include "pads/TakeLoader.h"

#include "MessageLoop.h"
#include "TempHome.h"

#include "pads/RetroTakes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
using namespace ondrel;

class TakeLoaderTest : public test::TempHomeTest
{
protected:
    /** A stereo 24-bit WAV of `frames` frames at 8 kHz whose left channel peaks at 0.5 at frame `loudAt`. */
    juce::File writeWav (const juce::String& name, int frames, int loudAt = 100)
    {
        const auto file = tempHome.home().getChildFile (name);
        juce::AudioBuffer<float> buffer (2, frames);
        // A new AudioBuffer's samples are not set to zero, so the left channel has to be cleared.
        buffer.clear();
        // The right channel holds a steady 0.125, so a block without the loud frame has a known
        // peak that is not zero.
        for (int i = 0; i < frames; ++i)
            buffer.setSample (1, i, 0.125f);
        // A loudAt at or past the end leaves the left channel silent instead of writing outside
        // the buffer.
        if (loudAt < frames)
            buffer.setSample (0, loudAt, 0.5f);
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the file when it is destroyed, which happens on
        // return, before the caller can open it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 8000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    // Filled by the loaders' callbacks on the message thread, which is also the test's own, so
    // they need no lock.
    std::vector<TakeLoader::Result> results;
    std::vector<bool> onMessageThread;
};

TEST_F (TakeLoaderTest, ReadsOnItsOwnThreadAndHandsTheTakeAndItsOverviewToTheMessageThread)
{
    // Frame 9000 lies in the third block, frames 8192 to 9999, so only the last peak is 0.5.
    const auto file = writeWav ("take.wav", 10000, 9000);
    TakeLoader loader ([this] (TakeLoader::Result r)
                       {
                           onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
                           results.push_back (std::move (r));
                       });
    EXPECT_FALSE (loader.isLoading());

    loader.load (file, 0);
    EXPECT_TRUE (loader.isLoading());
    EXPECT_EQ (loader.loadingFile(), file);
    // The result is posted to the message thread, so it cannot arrive until the loop runs here.
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! results.empty(); }, 5000));
    EXPECT_FALSE (loader.isLoading());
    EXPECT_EQ (loader.progress(), 1.0);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (onMessageThread[0]);
    const auto& result = results[0];
    EXPECT_EQ (result.file, file);
    ASSERT_NE (result.take, nullptr);
    EXPECT_EQ (result.take->buffer.getNumSamples(), 10000);
    EXPECT_EQ (result.take->sampleRate, 8000.0);
    EXPECT_EQ (result.fileFrames, 10000);
    EXPECT_EQ (result.frameLimit, takeFrameLimit (0, 8000.0));
    EXPECT_FALSE (result.truncated);
    ASSERT_NE (result.overview, nullptr);
    ASSERT_EQ (result.overview->peaks.size(), 3u);   // 4096 + 4096 + 1808 frames
    // The left channel is silent in this block, so the 0.125 shows that a peak is taken over both
    // channels.
    EXPECT_FLOAT_EQ (result.overview->peaks[0], 0.125f);
    EXPECT_FLOAT_EQ (result.overview->peaks[2], 0.5f);

    // An unreadable file comes back without a take.
    const auto text = tempHome.home().getChildFile ("notes.wav");
    // The name ends in wav but the content is text, so the read itself has to fail. The callback
    // must still come, or a caller would wait for ever.
    ASSERT_TRUE (text.replaceWithText ("no audio"));
    loader.load (text, 0);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return results.size() == 2; }, 5000));
    EXPECT_EQ (results[1].file, text);
    EXPECT_EQ (results[1].take, nullptr);
    EXPECT_EQ (results[1].overview, nullptr);
}

/** A read that holds until it is stopped, counting its starts and stops; the other
    files are read at once. */
struct HeldRead
{
    // Set before the loader starts, as the read compares against it on the loader's thread.
    juce::File held;
    // Counted on the loader's thread and read by the test's, hence atomic.
    std::atomic<int> started { 0 }, stopped { 0 };

    TakeLoader::Read read()
    {
        // Captures this, so the HeldRead must outlive any loader that uses the function.
        return [this] (const juce::File& file, int memory, const std::function<bool (double)>& keepGoing)
        {
            if (file == held)
            {
                ++started;
                // Reports a quarter done over and over, and leaves the loop only once the loader
                // answers false.
                while (keepGoing (0.25))
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                ++stopped;
                // Returned like any other result, though without a take. If the loader delivered
                // it, results would grow and the counts in the test would fail.
                TakeLoader::Result nothing;
                nothing.file = file;
                return nothing;
            }
            return TakeLoader::readTake (file, memory, keepGoing);
        };
    }
};

TEST_F (TakeLoaderTest, ANewLoadACancelOrTheLoadersEndStopTheReadUnderWayWhoseResultNeverComes)
{
    const auto slow = writeWav ("slow.wav", 1000);
    const auto quick = writeWav ("quick.wav", 2000);
    HeldRead reads;
    reads.held = slow;

    {
        // Declared in a scope of its own so that the loader is destroyed before reads, and so that
        // its end can be tested.
        TakeLoader loader ([this] (TakeLoader::Result r) { results.push_back (std::move (r)); }, reads.read());

        // Another file: the first read stops, only the second's take comes.
        loader.load (slow, 0);
        // Waits until the read is really under way; otherwise the next load might replace one that
        // never began, and there would be nothing to stop.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 1; }, 5000));
        EXPECT_NEAR (loader.progress(), 0.25, 1.0e-9);
        loader.load (quick, 0);
        EXPECT_EQ (loader.loadingFile(), quick);
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! results.empty(); }, 5000));
        EXPECT_EQ (reads.stopped, 1);
        ASSERT_EQ (results.size(), 1u);
        EXPECT_EQ (results[0].file, quick);
        ASSERT_NE (results[0].take, nullptr);
        EXPECT_EQ (results[0].take->buffer.getNumSamples(), 2000);

        // A cancel.
        loader.load (slow, 0);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 2; }, 5000));
        loader.cancel();
        EXPECT_FALSE (loader.isLoading());
        // cancel() clears isLoading() at once, but the read ends on its own thread a little later,
        // so its stop has to be waited for.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.stopped == 2; }, 5000));
        // Runs the loop a while longer, so that a result wrongly posted would have the time to
        // arrive and be counted.
        test::runMessageLoopFor (50);
        EXPECT_EQ (results.size(), 1u);

        // The loader going while it reads.
        loader.load (slow, 0);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return reads.started == 3; }, 5000));
    }
    // Checked without waiting: the loader's destructor must not return before its read has ended,
    // as the read still uses objects that go away after it.
    EXPECT_EQ (reads.stopped, 3);
    test::runMessageLoopFor (50);
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (TakeLoaderTest, ALoadCancelledAfterItsReadFinishedDeliversNothing)
{
    const auto file = writeWav ("done.wav", 4000);
    std::atomic<bool> readDone { false };
    TakeLoader loader ([this] (TakeLoader::Result r) { results.push_back (std::move (r)); },
                       [&readDone] (const juce::File& f, int memory, const std::function<bool (double)>& keepGoing)
                       {
                           auto result = TakeLoader::readTake (f, memory, keepGoing);
                           // Set inside the read function, so just before the loader itself gets
                           // the result.
                           readDone = true;
                           return result;
                       });

    loader.load (file, 8192);

    // The read has run to its end and its result waits for the message thread, which has
    // not run since: the cancel comes first, and the result is dropped.
    const auto until = juce::Time::getMillisecondCounter() + 5000;
    // Sleeps instead of running the message loop, since the loop would deliver the result before
    // the cancel. Gives up after 5 s.
    while (! readDone && juce::Time::getMillisecondCounter() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (readDone);
    // Leaves the loader's thread time to post the result after readDone is set, so that the cancel
    // meets a result already waiting.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    loader.cancel();
    EXPECT_FALSE (loader.isLoading());

    test::runMessageLoopFor (100);
    EXPECT_TRUE (results.empty());
}

TEST_F (TakeLoaderTest, AReadToldToStopGivesNoTake)
{
    const auto file = writeWav ("take.wav", 300000);
    int asked = 0;
    // Answers true the first time and false the second. A count of exactly 2 shows that the read
    // stops at the first refusal and does not ask again.
    const auto result = TakeLoader::readTake (file, 0, [&asked] (double) { return ++asked < 2; });
    EXPECT_EQ (result.take, nullptr);
    EXPECT_EQ (asked, 2);

    std::vector<double> fractions;
    const auto whole = TakeLoader::readTake (file, 0, [&fractions] (double f) { fractions.push_back (f); return true; });
    ASSERT_NE (whole.take, nullptr);
    // 300000 / 65536 is about 4.6, so the frames take five pieces.
    ASSERT_GE (fractions.size(), 5u);   // 300000 frames in pieces of 65536, then the peaks
    EXPECT_EQ (fractions.front(), 0.0);
    // Progress must not go back, also not when the read passes from the frames to the peaks.
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    EXPECT_EQ (fractions.back(), 1.0);
}

TEST (TakeOverview, ThePeakOfAnyRangeIsThatOfAPassOverItsFrames)
{
    RetroRecorder::Take take;
    take.sampleRate = 48000.0;
    // Three whole blocks and a short one of 777 frames, so the overview needs four peaks and the
    // last covers less than a block.
    take.buffer.setSize (2, 3 * TakeOverview::blockFrames + 777);
    // A fixed seed, so that a failing range comes up again in the next run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < take.buffer.getNumSamples(); ++i)
            take.buffer.setSample (ch, i, sample (random));
    // Both marked samples lie outside the random range of 0.5 either way, so each is surely its
    // block's peak. This one is negative, which shows that the peak is of absolute values.
    take.buffer.setSample (1, TakeOverview::blockFrames + 5, -0.9f);
    take.buffer.setSample (0, 3 * TakeOverview::blockFrames + 700, 0.95f);

    const auto overview = TakeOverview::of (take);
    ASSERT_NE (overview, nullptr);
    ASSERT_EQ (overview->peaks.size(), 4u);
    EXPECT_FLOAT_EQ (overview->peaks[1], 0.9f);
    EXPECT_FLOAT_EQ (overview->peaks[3], 0.95f);

    const auto len = (juce::int64) take.buffer.getNumSamples();
    // Both ends can be drawn, so a range may reach the take's end or be empty.
    std::uniform_int_distribution<juce::int64> at (0, len);
    for (int n = 0; n < 500; ++n)
    {
        auto from = at (random), to = at (random);
        if (to < from)
            std::swap (from, to);
        // Compared exactly: both sides pick the largest of the same samples and no rounding comes
        // in. Ranges that start or end inside a block test the frames that no whole block's peak
        // can answer for.
        ASSERT_EQ (overview->peakOf (take, from, to), takePeakOf (take, from, to)) << from << " " << to;
    }
    EXPECT_EQ (overview->peakOf (take, 0, len), 0.95f);
    EXPECT_EQ (overview->peakOf (take, TakeOverview::blockFrames, 2 * TakeOverview::blockFrames), 0.9f);

    int asked = 0;
    // The first answer is already false, as 1 < 1 does not hold, so an overview that is stopped
    // comes back as null and not half filled.
    EXPECT_EQ (TakeOverview::of (take, [&asked] { return ++asked < 1; }), nullptr);
}

} // namespace
