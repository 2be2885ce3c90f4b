/*
 * Covers the way of a take from the ring to a file and back, with the texts shown around it.
 * Snapshots are checked for order, then written as WAV or AIFF and opened again with a reader of
 * the expected format. Reading is tested with files that a small patch function or the shared
 * helpers have damaged: it gives no take, or a take cut to the sound that is really there. The
 * remaining tests pin down the wording and rounding of times, disk space and the frame limit.
 */
#include "pads/RetroTakes.h"

#include "HostileAudioFiles.h"
#include "TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
using namespace ondrel;

/** A recorder at 1 kHz+ whose ring got `frames` frames counting up from 1 (right = -left). */
void feed (RetroRecorder& recorder, int frames)
{
    // Counting from 1 keeps the first frame apart from silence, and the negated right channel
    // shows a swap. The values stay exact as floats for a whole ring of 304304 frames.
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    std::iota (left.begin(), left.end(), 1.0f);
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i];
    recorder.write (left.data(), right.data(), frames);
}

TEST (RetroTakes, ASnapshotHoldsTheNewestSecondsInOrderAcrossTheRingsEnd)
{
    RetroRecorder recorder;
    // Just above the 1000 Hz at which no ring is made, so the ring is small and one write can fill
    // it.
    recorder.setSampleRate (1001.0);   // a ring of 304 304 frames
    EXPECT_EQ (recorder.snapshot (10.0)->buffer.getNumSamples(), 0);

    feed (recorder, 500);
    // 0.2 × 1001 = 200.2, cut to 200 frames.
    auto take = recorder.snapshot (0.2);   // 200 frames: 301..500
    ASSERT_EQ (take->buffer.getNumSamples(), 200);
    EXPECT_EQ (take->sampleRate, 1001.0);
    EXPECT_FLOAT_EQ (take->buffer.getSample (0, 0), 301.0f);
    EXPECT_FLOAT_EQ (take->buffer.getSample (1, 199), -500.0f);
    EXPECT_EQ (recorder.snapshot (300.0)->buffer.getNumSamples(), 500);

    // Past the end of the ring the newest frames still come out in order.
    const auto length = recorder.ring.load()->length;
    // The write starts 500 frames into the ring and is as long as the ring itself, so the ring's
    // end falls within the last 1001 frames. The count starts at 1 again, so the newest frame
    // carries the ring's length.
    feed (recorder, length);
    take = recorder.snapshot (1.0);
    ASSERT_EQ (take->buffer.getNumSamples(), 1001);
    for (int i = 1; i < take->buffer.getNumSamples(); ++i)
        ASSERT_FLOAT_EQ (take->buffer.getSample (0, i) - take->buffer.getSample (0, i - 1), 1.0f) << i;
    EXPECT_FLOAT_EQ (take->buffer.getSample (0, 1000), (float) length);

    recorder.setEnabled (false);
    EXPECT_EQ (recorder.snapshot (1.0)->buffer.getNumSamples(), 0);
}

class RetroTakeFileTest : public test::TempHomeTest
{
protected:
    // A tenth of a second with a sine on the left and a constant on the right, so the two channels
    // cannot be mistaken for each other.
    static RetroRecorder::Take tone()
    {
        RetroRecorder::Take take;
        take.sampleRate = 44100.0;
        take.buffer.setSize (2, 4410);
        for (int i = 0; i < 4410; ++i)
        {
            take.buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.1f));
            take.buffer.setSample (1, i, -0.25f);
        }
        return take;
    }
};

TEST_F (RetroTakeFileTest, WritesStereo24BitWavOrAiffByTheName)
{
    for (const auto* name : { "take.wav", "take.aif", "take.AIFF" })
    {
        // The folder "out" is not made here, so writing the first take has to create it.
        const auto file = tempHome.home().getChildFile ("out").getChildFile (name);
        // An empty text means success; otherwise the text is the message for the user.
        ASSERT_EQ (writeTakeFile (tone(), file), "") << name;
        // Read by content, whatever the name says.
        const bool aiff = juce::String (name).endsWithIgnoreCase (".aif") || juce::String (name).endsWithIgnoreCase (".aiff");
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aif;
        juce::AudioFormat& format = aiff ? static_cast<juce::AudioFormat&> (aif) : wav;
        // The reader takes over the stream, and the last argument has the stream deleted if the
        // reader cannot be made.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 4410);
        juce::AudioBuffer<float> back (2, 4410);
        reader->read (&back, 0, 4410, 0, true, true);
        EXPECT_NEAR (back.getSample (1, 100), -0.25f, 1.0e-5f);
        // Frame 20 of the sine is at 20 × 0.1 = 2.0 radians. One step of 24 bits is about 1.2e-7,
        // well inside the tolerance.
        EXPECT_NEAR (back.getSample (0, 20), 0.5f * std::sin (2.0f), 1.0e-5f);
    }
}

TEST_F (RetroTakeFileTest, RefusesEmptyTakesAndNeverReplacesAFile)
{
    const auto file = tempHome.home().getChildFile ("take.wav");
    EXPECT_EQ (writeTakeFile ({}, file), "Nothing has been recorded yet.");
    auto silentRate = tone();
    silentRate.sampleRate = 0.0;
    // A take with samples but no rate cannot be written either and gets the same text as an empty
    // one. Neither attempt leaves a file behind.
    EXPECT_EQ (writeTakeFile (silentRate, file), "Nothing has been recorded yet.");
    EXPECT_FALSE (file.exists());

    // A background save never replaces a take made in the same second.
    ASSERT_TRUE (file.replaceWithText ("keep me"));
    EXPECT_EQ (writeTakeFile (tone(), file), "Cannot write \"" + file.getFullPathName() + "\".");
    EXPECT_EQ (file.loadFileAsString(), "keep me");

    const auto blocked = tempHome.home().getChildFile ("plain").getChildFile ("take.wav");
    ASSERT_TRUE (blocked.getParentDirectory().replaceWithText ("a file where the folder should be"));
    // The parent is a plain file, so the folder cannot be created, and the user sees the same
    // message as for a name already taken.
    EXPECT_EQ (writeTakeFile (tone(), blocked), "Cannot write \"" + blocked.getFullPathName() + "\".");
}

TEST_F (RetroTakeFileTest, TheExtensionChoosesTheFormatAndAnUnknownOneBecomesWav)
{
    struct Row { const char* given; const char* written; bool aiff; };
    // Names ending in .wav, .aif or .aiff keep their spelling, capitals included. Another
    // extension is replaced by .wav, and a name without one gets it added.
    const Row rows[] = { { "x.mp3", "x.wav", false }, { "y.AIFF", "y.AIFF", true }, { "z.aif", "z.aif", true },
                         { "w.WAV", "w.WAV", false }, { "v", "v.wav", false } };
    for (const auto& row : rows)
    {
        const auto folder = tempHome.home().getChildFile ("ext");
        ASSERT_EQ (writeTakeFile (tone(), folder.getChildFile (row.given)), "") << row.given;
        const auto written = folder.getChildFile (row.written);
        ASSERT_TRUE (written.existsAsFile()) << row.given;
        // Where the name was changed, nothing may exist under the name that was asked for.
        EXPECT_FALSE (juce::String (row.given) != row.written && folder.getChildFile (row.given).exists()) << row.given;

        juce::AiffAudioFormat aif;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (row.aiff ? aif.createReaderFor (written.createInputStream().release(), true)
                                                                  : wav.createReaderFor (written.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << row.given;
        EXPECT_EQ (reader->lengthInSamples, 4410);
    }
}

TEST (RetroTakeTexts, MinutesAndSecondsRoundToWholeSeconds)
{
    // Rounding comes before the split, so 59.5 becomes 60 seconds and shows as 1:00 rather than
    // 0:60. Minutes run past 59 without hours: 3725 = 62 × 60 + 5. Negative times and NaN show as
    // zero.
    const std::pair<double, const char*> rows[] = {
        { 0.0, "0:00" }, { 59.4, "0:59" }, { 59.5, "1:00" }, { 3725.0, "62:05" }, { 9.6, "0:10" },
        { -4.0, "0:00" }, { std::nan (""), "0:00" },
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ (formatMinutesSeconds (seconds), text) << seconds;
}

TEST (RetroTakeTexts, TheRemainingTimeCountsWhatFitsAboveTheReserve)
{
    // The reserve is 20 × 2^30 = 21474836480 bytes, and 48 kHz stereo at 24 bits takes 288000
    // bytes a second. With 22000000000 free, 525163520 remain above the reserve, which is 1823
    // seconds or 30 whole minutes. Minutes are used up to 119 and whole hours from 120 on. The
    // free size counts a GB as 10^9 bytes and includes the reserve.
    const std::pair<juce::int64, const char*> rows[] = {
        { 50000000000LL, "Remaining: 27 hours (50.0 GB free)" },
        { 22000000000LL, "Remaining: 30 minutes (22.0 GB free)" },
        { 21474836480LL, "Remaining: none (21.5 GB free)" },
        { 1000000000LL, "Remaining: none (1.0 GB free)" },
        { 21474836480LL + 288000LL * 60 * 120, "Remaining: 2 hours (23.5 GB free)" },
        { 21474836480LL + 288000LL * 60 * 119, "Remaining: 119 minutes (23.5 GB free)" },
    };
    for (const auto& [free, text] : rows)
        EXPECT_EQ (remainingRecordTimeText (free, 48000.0), text) << free;
}

TEST (RetroTakeTexts, TheDiskTextNamesTheReserveAndTheFreeSize)
{
    // Here a GB is 2^30 bytes, so 10 << 30 shows as 10.0.
    EXPECT_EQ (recordingDiskLowText (10LL << 30),
               "There is not enough free space on the recording disk: at least 20 GB must stay free (10.0 GB"
               " free now). Free some space or choose another folder in Setup > Recording Folder.");
}

TEST (RetroTakeTexts, TheFrameLimitIsAQuarterOfTheMemoryButAtLeastTenMinutes)
{
    struct Row { int megabytes; double rate; juce::int64 frames; };
    // A frame takes 8 bytes, two floats. A quarter of 8192 MB holds 268435456 frames, and the
    // limit lies 32768 above that. With 256 MB the quarter is less than ten minutes, so 600 ×
    // 48000 = 28800000 applies. The largest row is held at 2^30 - 1.
    const Row rows[] = { { 8192, 48000.0, 268468224 }, { 2048, 48000.0, 67141632 }, { 256, 48000.0, 28800000 },
                         { 1 << 20, 48000.0, 1073741823 }, { 0, 0.0, 32768 } };
    for (const auto& row : rows)
        EXPECT_EQ (takeFrameLimit (row.megabytes, row.rate), row.frames) << row.megabytes;
}

//==============================================================================
/** Take files that come from outside: odd channel counts, lying headers. */
class TakeFileReadingTest : public test::TempHomeTest
{
protected:
    // The take functions get their formats from this manager, so it has to be filled before a test
    // opens a file.
    void SetUp() override { formats.registerBasicFormats(); }

    juce::File writeWav (const juce::String& name, int channels, int frames, double rate = 48000.0)
    {
        const auto file = tempHome.home().getChildFile (name);
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (ch, i, 0.1f * (float) (ch + 1));
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the header when it is destroyed on return, so
        // the caller gets a finished file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    /** Overwrites 4 little-endian bytes after the first `tag` of the file. */
    static void patch (const juce::File& file, const char* tag, int offset, juce::uint32 value)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        auto* bytes = static_cast<char*> (data.getData());
        for (size_t i = 0; i + 8 < data.getSize(); ++i)
            if (std::memcmp (bytes + i, tag, 4) == 0)
            {
                // The offset counts from the first byte of the tag, and the lowest byte goes
                // first. In a WAV file "data" with offset 4 hits the chunk's size, and "fmt " with
                // offset 12 the sample rate: 4 bytes of tag, 4 of size, 2 of format and 2 of
                // channel count come before it.
                for (int b = 0; b < 4; ++b)
                    bytes[i + (size_t) offset + (size_t) b] = (char) ((value >> (8 * b)) & 0xff);
                break;
            }
        file.replaceWithData (data.getData(), data.getSize());
    }

    juce::AudioFormatManager formats;
};

TEST_F (TakeFileReadingTest, MonoFillsBothChannelsAndOfMoreChannelsTheFirstTwoAreRead)
{
    juce::int64 length = 0;
    auto mono = readTakeFile (formats, writeWav ("mono.wav", 1, 1000), 1 << 20, length);
    ASSERT_NE (mono, nullptr);
    EXPECT_EQ (length, 1000);
    EXPECT_EQ (mono->buffer.getNumChannels(), 2);
    EXPECT_NEAR (mono->buffer.getSample (1, 500), 0.1f, 1.0e-5f);

    auto three = readTakeFile (formats, writeWav ("three.wav", 3, 1000), 1 << 20, length);
    ASSERT_NE (three, nullptr);
    EXPECT_NEAR (three->buffer.getSample (0, 10), 0.1f, 1.0e-5f);
    // The third channel, at 0.3, is left out and not mixed in.
    EXPECT_NEAR (three->buffer.getSample (1, 10), 0.2f, 1.0e-5f);

    auto cut = readTakeFile (formats, writeWav ("long.wav", 2, 5000), 1200, length);
    ASSERT_NE (cut, nullptr);
    // The limit cuts the samples, but the length still reports the 5000 frames of the file, so a
    // caller can tell that the take is shortened.
    EXPECT_EQ (cut->buffer.getNumSamples(), 1200);
    EXPECT_EQ (length, 5000);
}

TEST_F (TakeFileReadingTest, LyingOrEmptyHeadersGiveNoTakeOrWhatTheFileHolds)
{
    juce::int64 length = -1;
    const auto empty = writeWav ("empty.wav", 2, 0);
    // A file without frames gives no take at all, not an empty one, and its info counts as 0
    // seconds.
    EXPECT_EQ (readTakeFile (formats, empty, 1 << 20, length), nullptr);
    EXPECT_EQ (readTakeFileInfo (formats, empty).seconds(), 0.0);

    const auto noRate = writeWav ("norate.wav", 2, 1000);
    patch (noRate, "fmt ", 12, 0);
    EXPECT_EQ (readTakeFile (formats, noRate, 1 << 20, length), nullptr);
    // The duration is frames over rate, so a rate of zero needs its own answer: 0 seconds instead
    // of a division by zero.
    EXPECT_EQ (readTakeFileInfo (formats, noRate).seconds(), 0.0);

    // A data chunk claiming far more than the file holds is read as what is there.
    const auto claims = writeWav ("claims.wav", 2, 1000);
    patch (claims, "data", 4, 0x7ffffff0u);
    const auto info = readTakeFileInfo (formats, claims);
    // A stereo frame of 24 bits takes 6 bytes, so the file's size over 6 is the most it can hold,
    // headers included. The claimed size would be about 358 million frames.
    EXPECT_LE (info.frames, claims.getSize() / 6);
    EXPECT_GE (info.frames, 1000);
    // The limit of 2^30 frames is above the claimed count, so the cut must come from the file's
    // size and not from the limit.
    const auto take = readTakeFile (formats, claims, 1 << 30, length);
    ASSERT_NE (take, nullptr);
    EXPECT_LE (take->buffer.getNumSamples(), claims.getSize() / 6);

    const auto text = tempHome.home().getChildFile ("text.wav");
    text.replaceWithText ("not audio");
    // The name says WAV but the content decides. A missing file ends the same way, without a take.
    EXPECT_EQ (readTakeFile (formats, text, 1 << 20, length), nullptr);
    EXPECT_EQ (readTakeFile (formats, tempHome.home().getChildFile ("missing.wav"), 1 << 20, length), nullptr);
}

TEST_F (TakeFileReadingTest, HostileTakesAreRefusedCutToWhatTheyHoldOrReadWithTheirNaNsSilent)
{
    const auto home = tempHome.home();
    juce::int64 length = -1;

    for (const auto& bad : { test::writeListPastEndWav (home.getChildFile ("list.wav")), test::writeBadIxmlWav (home.getChildFile ("ixml.wav")),
                             test::writeJunkFile (home.getChildFile ("junk.wav")) })
    {
        // The info, the take and the open reader have to agree: a file refused by one of them must
        // not be let in by another.
        EXPECT_EQ (readTakeFileInfo (formats, bad).frames, 0) << bad.getFileName();
        EXPECT_EQ (readTakeFile (formats, bad, 1 << 20, length), nullptr) << bad.getFileName();
        EXPECT_EQ (openTakeReader (formats, bad), nullptr) << bad.getFileName();
    }

    // What the header names beyond the file is not there, and the caller learns so.
    const auto cut = test::writeCutWav (home.getChildFile ("cut.wav"));
    const auto info = readTakeFileInfo (formats, cut);
    EXPECT_EQ (info.frames, test::cutWavFrames);
    EXPECT_TRUE (info.truncated);
    bool truncated = false;
    const auto take = readTakeFile (formats, cut, 1 << 20, length, &truncated);
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (take->buffer.getNumSamples(), test::cutWavFrames);
    // Unlike a take cut by the frame limit, the length here is also the real one, because the
    // remaining frames do not exist.
    EXPECT_EQ (length, test::cutWavFrames);
    EXPECT_TRUE (truncated);

    const auto huge = readTakeFile (formats, test::writeHugeClaimWav (home.getChildFile ("huge.wav")), 1 << 30, length, &truncated);
    ASSERT_NE (huge, nullptr);
    EXPECT_EQ (huge->buffer.getNumSamples(), 8);
    EXPECT_TRUE (truncated);

    // A compressed take claiming hours ends where its sound ends.
    const auto claims = readTakeFile (formats, test::writeClaimingFlac (home.getChildFile ("claims.flac"), 4410, 44100.0), 1 << 30,
                                      length, &truncated);
    ASSERT_NE (claims, nullptr);
    EXPECT_LE (claims->buffer.getNumSamples(), 4410);
    EXPECT_GT (claims->buffer.getNumSamples(), 4300);
    // The reported length follows the sound that was decoded, not the header. The lower bound of
    // 4300 makes sure that little of the real sound is lost at the end.
    EXPECT_EQ (length, claims->buffer.getNumSamples());
    EXPECT_TRUE (truncated);

    // The player's take holds silence where the NaN and the infinities were.
    const auto nan = readTakeFile (formats, test::writeNanFloatWav (home.getChildFile ("nan.wav")), 1 << 20, length, &truncated);
    ASSERT_NE (nan, nullptr);
    // The flag is still true from the file before, so this also shows that each read sets it anew.
    EXPECT_FALSE (truncated);
    for (int i = 0; i < 1000; ++i)
    {
        // Only the ten damaged samples, 100 to 109 on the left, become zero. Their neighbours and
        // the right channel at the same frames keep 0.25.
        ASSERT_EQ (nan->buffer.getSample (0, i), i >= 100 && i < 110 ? 0.0f : 0.25f) << i;
        ASSERT_EQ (nan->buffer.getSample (1, i), 0.25f) << i;
    }
}

} // namespace
