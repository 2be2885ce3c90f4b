#include "pads/TakeFileWriter.h"

#include "pads/SafeAudioFile.h"
#include "platform/DiskSync.h"

#include "ManualClock.h"
#include "SoxRead.h"
#include "TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace ondrel;

constexpr double writerRate = 8000.0;

/** `frames` frames of a ramp that starts at `first` (left) and its negation (right), in
    steps that 24 bits hold exactly. */
juce::AudioBuffer<float> ramp (int first, int frames)
{
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto value = (float) ((first + i) % 4096) / 8192.0f;
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, -value);
    }
    return buffer;
}

/** The frames the file's header names, by the framework's reader; -1 when it reads none. */
juce::int64 framesByHeader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

/** Whether the file reads back as the ramp from 0 for its first `frames` frames. */
bool holdsTheRamp (const juce::File& file, int frames)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples < frames)
        return false;

    juce::AudioBuffer<float> read (2, frames);
    reader->read (&read, 0, frames, 0, true, true);
    const auto expected = ramp (0, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            if (std::abs (read.getSample (ch, i) - expected.getSample (ch, i)) > 1.0e-6f)
                return false;
    return true;
}

/** The take file's two formats. */
class TakeFileWriterTest : public test::TempHomeTest, public ::testing::WithParamInterface<const char*>
{
protected:
    juce::File newFile() const
    {
        const auto file = tempHome.home().getChildFile (juce::String ("take.") + GetParam());
        file.create();
        return file;
    }
};

TEST_P (TakeFileWriterTest, TheHeaderFollowsTheFramesAboutOnceASecondAndEndsAsTheFinishedOne)
{
    test::ManualClock clock;
    const auto file = newFile();
    auto writer = TakeFileWriter::open (file, writerRate, clock);
    ASSERT_NE (writer, nullptr);
    EXPECT_EQ (writer->isAiff(), file.hasFileExtension ("aif"));

    // Before the interval the header still names what it named at the start.
    ASSERT_TRUE (writer->write (ramp (0, 4000), 4000));
    clock.advanceMillis (TakeFileWriter::headerIntervalMs - 1);
    ASSERT_TRUE (writer->write (ramp (4000, 3000), 3000));
    EXPECT_EQ (framesByHeader (file), 0);

    // Once it has passed, the next write brings it up to date: the file reads while it is
    // still being written, every frame in place.
    clock.advanceMillis (1);
    ASSERT_TRUE (writer->write (ramp (7000, 1000), 1000));
    EXPECT_EQ (framesByHeader (file), 8000);
    EXPECT_TRUE (holdsTheRamp (file, 8000));

    // So does as much audio as the interval, written at once after a pause.
    ASSERT_TRUE (writer->write (ramp (8000, 7199), 7199));
    EXPECT_EQ (framesByHeader (file), 8000);
    ASSERT_TRUE (writer->write (ramp (15199, 4801), 4801));
    EXPECT_EQ (framesByHeader (file), 20000);
    EXPECT_TRUE (holdsTheRamp (file, 20000));
    const auto soxWhileWriting = test::soxSeconds (file);
    if (test::soxIsInstalled())
    {
        EXPECT_NEAR (soxWhileWriting, 2.5, 1.0e-6);
    }

    // Brought up to date by hand, the header is the very one the finished file has.
    ASSERT_TRUE (writer->write (ramp (20000, 1234), 1234));
    ASSERT_TRUE (writer->updateHeader());
    juce::MemoryBlock whileWriting;
    ASSERT_TRUE (file.loadFileAsData (whileWriting));
    ASSERT_TRUE (writer->finish());
    EXPECT_TRUE (writer->finish());
    EXPECT_FALSE (writer->write (ramp (0, 10), 10));
    juce::MemoryBlock finished;
    ASSERT_TRUE (file.loadFileAsData (finished));
    EXPECT_EQ (whileWriting, finished);
    EXPECT_EQ (framesByHeader (file), 21234);
    EXPECT_EQ (writer->framesWritten(), 21234);
}

TEST_P (TakeFileWriterTest, AProcessKilledWhileWritingLeavesAFileThatReadsUpToItsLastHeader)
{
    const auto file = newFile();

    // A child process writes 2 s, brings the header up to date, writes half a second more
    // and is killed: no destructor, no finish. It runs this test again from its start, in
    // a home of its own, so it is told the parent's file.
    ::setenv ("ONDREL_KILLED_TAKE", file.getFullPathName().toRawUTF8(), 0);
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            const juce::File parentsFile (juce::CharPointer_UTF8 (std::getenv ("ONDREL_KILLED_TAKE")));
            auto writer = TakeFileWriter::open (parentsFile, writerRate, Clock::system());
            if (writer == nullptr)
                std::_Exit (3);
            writer->write (ramp (0, 16000), 16000);
            writer->updateHeader();
            writer->write (ramp (16000, 4000), 4000);
            std::raise (SIGKILL);
        },
        ::testing::KilledBySignal (SIGKILL), "");
    ::unsetenv ("ONDREL_KILLED_TAKE");

    EXPECT_EQ (framesByHeader (file), 16000);
    EXPECT_TRUE (holdsTheRamp (file, 16000));
    const auto sox = test::soxSeconds (file);
    if (test::soxIsInstalled())
    {
        EXPECT_NEAR (sox, 2.0, 1.0e-6);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, TakeFileWriterTest, ::testing::Values ("wav", "aif"));

TEST (TakeFileWriter, AFileThatCannotBeOpenedOrIsNotEmptyGivesNoWriter)
{
    test::ScopedTempHome home;
    bool cannotOpen = false;
    EXPECT_EQ (TakeFileWriter::open (home.home().getChildFile ("missing/folder/take.wav"), writerRate, Clock::system(), &cannotOpen),
               nullptr);
    EXPECT_TRUE (cannotOpen);

    const auto full = home.home().getChildFile ("full.wav");
    ASSERT_TRUE (full.replaceWithText ("something"));
    EXPECT_EQ (TakeFileWriter::open (full, writerRate, Clock::system(), &cannotOpen), nullptr);
    EXPECT_TRUE (cannotOpen);
    EXPECT_EQ (full.loadFileAsString(), "something");
}

//==============================================================================
// Takes of hours, written by the real writer into sparse files: the silence of their
// hours is a hole in the file, only the ramp at their end is data.

constexpr double longRate = 48000.0;
constexpr juce::int64 fourGiB = 0x100000000LL;

/** Writes silence until the take holds `frames` (or, for a full AIFF take, all it can). */
void writeSilenceUpTo (TakeFileWriter& writer, juce::int64 frames)
{
    constexpr int block = 1 << 18;
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();
    while (writer.framesWritten() < frames && ! writer.isFull())
    {
        const auto before = writer.framesWritten();
        ASSERT_TRUE (writer.write (silence, (int) std::min<juce::int64> (block, frames - before)));
        ASSERT_GT (writer.framesWritten(), before);
    }
}

/** What the door reads of the file: its frames, and whether the 4000 frames before
    `rampEnd` are the ramp. */
struct DoorRead
{
    juce::int64 frames = -1;
    bool rampInPlace = false;
};

DoorRead readThroughTheDoor (const juce::File& file, juce::int64 rampEnd)
{
    DoorRead result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String why;
    auto reader = openAudioFileSafely (formats, file, &why);
    if (reader == nullptr)
    {
        ADD_FAILURE() << file.getFileName() << ": " << why;
        return result;
    }

    result.frames = reader->lengthInSamples;
    juce::AudioBuffer<float> read (2, 4000);
    reader->read (&read, 0, 4000, rampEnd - 4000, true, true);
    const auto expected = ramp (0, 4000);
    result.rampInPlace = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4000; ++i)
            result.rampInPlace = result.rampInPlace && std::abs (read.getSample (ch, i) - expected.getSample (ch, i)) <= 1.0e-6f;
    return result;
}

struct LongTakeRow
{
    const char* name;
    const char* extension;
    juce::int64 silentFrames;   ///< before the ramp; an AIFF take that fills stops sooner
    bool killed;
};

void PrintTo (const LongTakeRow& row, std::ostream* out)
{
    *out << row.name;
}

class LongTakes : public test::TempHomeTest, public ::testing::WithParamInterface<LongTakeRow>
{
};

TEST_P (LongTakes, ReadToTheirEndOrTheirLastHeader)
{
    const auto& row = GetParam();
    const auto file = tempHome.home().getChildFile (juce::String ("long.") + row.extension);
    ASSERT_TRUE (file.create());
    const bool aiff = juce::String (row.extension) == "aif";

    // The frames the header names at the end: all of them for a finished take, those
    // up to the last header for a killed one (half a second more follows it).
    juce::int64 named = 0;
    if (row.killed)
    {
        ::setenv ("ONDREL_LONG_TAKE", file.getFullPathName().toRawUTF8(), 0);
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        EXPECT_EXIT (
            {
                const juce::File parentsFile (juce::CharPointer_UTF8 (std::getenv ("ONDREL_LONG_TAKE")));
                auto writer = TakeFileWriter::open (parentsFile, longRate, Clock::system(), nullptr, true);
                if (writer == nullptr)
                    std::_Exit (3);
                writeSilenceUpTo (*writer, row.silentFrames);
                writer->write (ramp (0, 4000), 4000);
                writer->updateHeader();
                writer->write (ramp (4000, 24000), 24000);
                std::raise (SIGKILL);
            },
            ::testing::KilledBySignal (SIGKILL), "");
        ::unsetenv ("ONDREL_LONG_TAKE");
        named = row.silentFrames + 4000;
    }
    else
    {
        auto writer = TakeFileWriter::open (file, longRate, Clock::system(), nullptr, true);
        ASSERT_NE (writer, nullptr);
        writeSilenceUpTo (*writer, row.silentFrames);
        ASSERT_TRUE (writer->write (ramp (0, 4000), 4000));
        named = writer->framesWritten();
        if (aiff)
        {
            // Full: no frame more goes in.
            ASSERT_TRUE (writer->isFull());
            EXPECT_EQ (named, TakeFileWriter::maxAiffFrames);
            EXPECT_TRUE (writer->write (ramp (0, 4000), 4000));
            EXPECT_EQ (writer->framesWritten(), named);
        }
        ASSERT_TRUE (writer->finish());
    }

    ASSERT_GE (file.getSize(), named * 6);
    const auto read = readThroughTheDoor (file, row.silentFrames + 4000);
    EXPECT_EQ (read.frames, named);
    EXPECT_TRUE (read.rampInPlace);

    // Another program's reader: sox.
    if (test::soxIsInstalled())
    {
        EXPECT_NEAR (test::soxSeconds (file), (double) named / longRate, 1.0e-3) << file.getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sizes, LongTakes,
    ::testing::Values (LongTakeRow { "WavPastFourGiB", "wav", fourGiB / 6 + 48000, false },
                       LongTakeRow { "WavPastFourGiBKilled", "wav", fourGiB / 6 + 48000, true },
                       // The last frame below 4 GiB of samples: in the 16 frames where the
                       // 32-bit RIFF size (the samples and 96 bytes of header) wraps first.
                       LongTakeRow { "WavJustBelowFourGiB", "wav", (fourGiB - 1) / 6 - 4000, false },
                       LongTakeRow { "AiffFull", "aif", TakeFileWriter::maxAiffFrames - 4000, false },
                       LongTakeRow { "AiffPastTwoGiBKilled", "aif", fourGiB / 12 + 48000, true }),
    [] (const ::testing::TestParamInfo<LongTakeRow>& info) { return std::string (info.param.name); });

//==============================================================================
/** The syncs of files the system made, and those it refused, as the sync thread tells them. */
struct ToldFileSyncs
{
    std::mutex lock;
    std::vector<juce::File> made, refused;

    size_t madeCount()
    {
        const std::lock_guard<std::mutex> held (lock);
        return made.size();
    }

    /** Waits until the system has made `n` syncs. */
    bool waitForMade (size_t n)
    {
        for (int i = 0; i < 500 && madeCount() < n; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return madeCount() >= n;
    }
};

ToldFileSyncs toldFileSyncs;

void countSync (const juce::File& path, bool folder, bool synced)
{
    if (folder)
        return;

    const std::lock_guard<std::mutex> held (toldFileSyncs.lock);
    (synced ? toldFileSyncs.made : toldFileSyncs.refused).push_back (path);
}

TEST (TakeFileWriter, EveryHeaderUpdateAndTheFinishAskTheDiskForTheFile)
{
    test::ScopedTempHome home;
    test::ManualClock clock;
    const auto file = home.home().getChildFile ("synced.wav");
    ASSERT_TRUE (file.create());
    toldFileSyncs.made.clear();
    toldFileSyncs.refused.clear();
    setDiskSyncObserver (countSync);
    {
        // The empty take's header, the one a write brings up to date once the interval has
        // passed, and one brought up to date by hand: each reaches the disk before the next
        // is written, on the writer's sync thread. The finish adds its own.
        auto writer = TakeFileWriter::open (file, writerRate, clock);
        ASSERT_NE (writer, nullptr);
        EXPECT_TRUE (toldFileSyncs.waitForMade (1)) << "the empty take's header was not synced";
        clock.advanceMillis (TakeFileWriter::headerIntervalMs);
        ASSERT_TRUE (writer->write (ramp (0, 8000), 8000));
        EXPECT_TRUE (toldFileSyncs.waitForMade (2)) << "the header a write brought up to date was not synced";
        ASSERT_TRUE (writer->write (ramp (8000, 100), 100));
        ASSERT_TRUE (writer->updateHeader());
        EXPECT_TRUE (toldFileSyncs.waitForMade (3)) << "the header brought up to date by hand was not synced";
        ASSERT_TRUE (writer->finish());
        EXPECT_GE (toldFileSyncs.madeCount(), 4u) << "the finish did not wait for its own sync";
    }
    setDiskSyncObserver (nullptr);

    EXPECT_TRUE (toldFileSyncs.refused.empty());
    for (const auto& synced : toldFileSyncs.made)
        EXPECT_EQ (synced, file);
}

} // namespace
