/*
 * Tests how SamplePads loads, normalizes, trims, swaps, clears and renames samples, using files
 * written under the test's temporary home. A successful load publishes the decoded sample through
 * the pad's atomic pointer, while a shared holder owns it. The tests read that pointer back, and
 * several also play the pad through renderPads to compare the sound. A refused load must leave the
 * pointer as it was, and what the user should hear about a file collects in a list that
 * takeFileNotices hands over and empties. Time comes from a manual clock, so the delayed release
 * of replaced samples needs no waiting.
 */
#include "HostileAudioFiles.h"
#include "PadTestFiles.h"

#include "ManualClock.h"
#include "TempHome.h"

#include "pads/SafeAudioFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;
using ondrel::test::ManualClock;

// Each test gets a new fixture, so it starts with empty pads, no pending notices and its own
// clock.
class SamplePadsModel : public test::TempHomeTest
{
protected:
    juce::File file (const juce::String& name) const { return tempHome.home().getChildFile (name); }

    // Must stay declared before pads: members are built in declaration order, and pads is
    // constructed from the clock.
    ManualClock clock;
    SamplePads pads { clock };
};

//==============================================================================
TEST_F (SamplePadsModel, AMonoFileGivesTwoEqualChannelsAndAThreeChannelFileItsFirstTwo)
{
    const auto mono = test::writeWav (file ("mono.wav"), { test::sineWave (440.0, 44100.0, 4410, 0.5f) });
    ASSERT_TRUE (pads.loadSample (0, mono));
    const auto* s = pads.pads[0].sample.load();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->length, 4410);
    EXPECT_DOUBLE_EQ (s->sampleRate, 44100.0);
    // The single channel is given to both sides, so the player can read left and right without
    // asking how many channels the file had.
    EXPECT_EQ (s->left, s->right);
    // The pad's name is the file name without its extension, while the path keeps the full name.
    EXPECT_EQ (pads.pads[0].name, "mono");
    EXPECT_EQ (pads.pads[0].path, mono.getFullPathName());

    juce::FlacAudioFormat flac;
    const auto three = file ("three.flac");
    std::vector<std::vector<float>> channels { std::vector<float> (1000, 0.25f), std::vector<float> (1000, -0.5f),
                                               std::vector<float> (1000, 0.75f) };
    ASSERT_TRUE (test::writeAudioFile (flac, three, channels, 48000.0, 24));
    ASSERT_TRUE (pads.loadSample (1, three));
    const auto* t = pads.pads[1].sample.load();
    ASSERT_NE (t, nullptr);
    EXPECT_NEAR (t->left[500], 0.25f, 1e-5f);
    EXPECT_NEAR (t->right[500], -0.5f, 1e-5f);
    // The peak is taken over the two kept channels, so it is 0.5 and the gain 1.782. Counting the
    // third channel would give 0.891 / 0.75 = 1.188.
    EXPECT_NEAR (t->normalizeGain, 0.891f / 0.5f, 1e-4f);   // the third channel's 0.75 is not read
}

TEST_F (SamplePadsModel, NormalizeGainBringsThePeakTo0891WithinItsLimits)
{
    // The gain is 0.891 / peak, held to at most 100. A peak of 0.5 gives 1.782, and 0.005 would
    // give 178.2 and is held to 100. Peaks of 0.0001 and 0 keep a gain of 1, so near silence is
    // not blown up and nothing is divided by zero.
    const std::pair<float, float> rows[] = { { 0.5f, 1.782f }, { 0.005f, 100.0f }, { 0.0001f, 1.0f }, { 0.0f, 1.0f } };
    for (const auto& [peak, expected] : rows)
    {
        std::vector<float> v (2000, 0.0f);
        // One negative sample among zeros: the peak has to be found by magnitude, since the
        // largest signed value here is 0.
        v[700] = -peak;
        ASSERT_TRUE (pads.loadSample (2, test::writeWav (file ("peak.wav"), { v }, 48000.0))) << peak;
        // The tolerance follows the expected gain, 0.1 for a gain of 100 and 0.001 for a gain of
        // 1.
        EXPECT_NEAR (pads.pads[2].sample.load()->normalizeGain, expected, expected * 1e-3f) << peak;
    }
}

TEST_F (SamplePadsModel, AHeaderClaimingTwoGigabytesGivesTheFirst120SecondsAndNoMore)
{
    // A WAV header whose data chunk claims 2 GB, in a sparse file of that size.
    const auto huge = file ("huge.wav");
    {
        // At 2 bytes a frame this is 1,000,000,000 frames, or 125,000 seconds at 8 kHz. The value
        // still fits a signed 32-bit int, which the casts below rely on.
        const std::uint32_t dataBytes = 2000000000u;
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        // The RIFF size counts everything after its own 8 bytes: the 44 header bytes plus the
        // data, less 8.
        header.writeInt ((int) (dataBytes + 36));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);        // PCM
        header.writeShort (1);        // mono
        header.writeInt (8000);       // rate
        header.writeInt (16000);      // bytes per second
        // One 16-bit channel makes 2 bytes a frame, which times 8000 frames gives the 16000 bytes
        // a second above.
        header.writeShort (2);
        header.writeShort (16);
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);
        ASSERT_TRUE (huge.replaceWithData (header.getData(), header.getDataSize()));
        // Extends the file to the claimed length without writing the data. The unwritten part
        // reads as zeros, so the header is truthful and only the length limit can shorten the
        // sample.
        ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) dataBytes + 44), 0);
    }

    const auto before = pads.pads[3].sample.load();
    // Either answer is accepted, as long as it is complete: a load gives exactly 960,000 frames,
    // and a refusal leaves the pad's pointer untouched.
    if (pads.loadSample (3, huge))
    {
        const auto* s = pads.pads[3].sample.load();
        EXPECT_EQ (s->length, 8000 * 120);
        EXPECT_EQ (s->left.size(), (size_t) 8000 * 120);
    }
    else
    {
        EXPECT_EQ (pads.pads[3].sample.load(), before);
    }
}

TEST_F (SamplePadsModel, AiffOggAndMp3LoadAndPlayTheSameToneAtTheDeviceRate)
{
    const auto tone = test::sineWave (1000.0, 44100.0, 22050, 0.5f);
    juce::AiffAudioFormat aiff;
    juce::OggVorbisAudioFormat ogg;
    ASSERT_TRUE (test::writeAudioFile (aiff, file ("tone.aiff"), { tone }, 44100.0, 16));
    // The Ogg file gets the tone in both channels and the AIFF file in one, so both channel counts
    // are covered.
    ASSERT_TRUE (test::writeAudioFile (ogg, file ("tone.ogg"), { tone, tone }, 44100.0, 16, 5));
    const auto mp3 = test::padTestData().getChildFile ("tone-1k-44k1.mp3");
    ASSERT_TRUE (mp3.existsAsFile());

    for (const auto& f : { file ("tone.aiff"), file ("tone.ogg"), mp3 })
    {
        // A new bank for each file keeps the sound of the previous one out of the render.
        // Normalizing is off so that the tone keeps its peak of 0.5 for the check below.
        SamplePads bank { clock };
        bank.normalize = false;
        ASSERT_TRUE (bank.loadSample (0, f)) << f.getFileName();
        const auto* s = bank.pads[0].sample.load();
        EXPECT_DOUBLE_EQ (s->sampleRate, 44100.0) << f.getFileName();
        // Only a lower bound, because a compressed format may decode to more frames than were
        // encoded.
        EXPECT_GE (s->length, 22050) << f.getFileName();

        bank.pads[0].trigger = 1.0f;
        // Renders 20480 samples, about 0.43 s, which ends before the half-second tone does.
        const auto out = test::renderPads (bank, 40, 512, 48000.0);
        // Samples 4000 to 16000 lie clear of the start and the end and hold 250 periods. A player
        // that ignored the file's rate would sound 1000 × 48000 / 44100 = 1088 Hz, far outside the
        // 5 Hz allowed.
        EXPECT_NEAR (test::crossingFrequency (out.left, 4000, 16000, 48000.0), 1000.0, 5.0) << f.getFileName();
        float peak = 0.0f;
        for (int i = 4000; i < 16000; ++i)
            peak = std::max (peak, std::abs (out.left[(size_t) i]));
        EXPECT_NEAR (peak, 0.5f, 0.05f) << f.getFileName();
    }
}

TEST_F (SamplePadsModel, FilesThatCannotBeDecodedLeaveThePadAsItWas)
{
    ASSERT_TRUE (pads.loadSample (4, test::writeConstantWav (file ("good.wav"), 0.5f, 100)));
    // Comparing this pointer later shows that the very same sample is still installed, not an
    // equal copy.
    const auto* loaded = pads.pads[4].sample.load();
    int changes = 0;
    // Set after the good load, so the count covers only the refused ones and must stay 0.
    pads.onChange = [&] { ++changes; };

    file ("text.wav").replaceWithText ("not a sound at all");
    file ("empty.wav").create();
    const auto fifo = file ("pipe.wav");
    // Opening a pipe for reading normally waits until somebody writes to it. Nobody does here, so
    // a loader that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    file ("folder.wav").createDirectory();

    for (const auto& f : { file ("text.wav"), file ("empty.wav"), fifo, file ("folder.wav"), file ("missing.wav") })
    {
        EXPECT_FALSE (pads.loadSample (4, f)) << f.getFileName();
        EXPECT_EQ (pads.pads[4].sample.load(), loaded);
        EXPECT_EQ (pads.pads[4].name, "good");
    }
    // The file is the good one, so only the pad number can be the reason for refusal: valid pads
    // are 0 to 15.
    EXPECT_FALSE (pads.loadSample (16, file ("good.wav")));
    EXPECT_FALSE (pads.loadSample (-1, file ("good.wav")));
    EXPECT_EQ (changes, 0);
}

TEST_F (SamplePadsModel, AFlacWhoseEveryFrameFailsItsCheckSumIsRefusedAndNamedNotASilentPad)
{
    // The stream starts as proper FLAC and fails only in its frames, so a refusal cannot come from
    // the file type alone.
    auto w = test::flacStart (2, 20 * 4096);
    for (int i = 0; i < 20; ++i)
        test::addFlacConstantFrame (w, i, 1000, true);
    const auto damaged = file ("damaged.flac");
    w.writeTo (damaged);

    EXPECT_FALSE (pads.loadSample (2, damaged));
    // The pad was empty and must stay so. A sample full of silence in place of the damaged frames
    // would count as loaded here.
    EXPECT_EQ (pads.pads[2].sample.load(), nullptr);
    EXPECT_FALSE (pads.pads[2].isLoaded());
    const auto notices = pads.takeFileNotices();
    EXPECT_EQ (notices.unreadable, juce::StringArray ({ "damaged.flac" }));
    EXPECT_EQ (SamplePads::fileNoticeText (notices), "Cannot read \"damaged.flac\".");
}

// One file of each hostile kind: the ones a framework reader would loop on, read past or
// hand to a decoder of another format are refused, a header that names more than the
// file holds gives what it holds, and the user learns of each file by name.
TEST_F (SamplePadsModel, HostileFilesAreRefusedOrCutToWhatTheyHoldAndNamed)
{
    ASSERT_TRUE (pads.loadSample (0, test::writeConstantWav (file ("good.wav"), 0.5f, 100)));
    const auto* good = pads.pads[0].sample.load();

    // The writers run in the order of this list, which is also the order in which the notices
    // below must name the files.
    for (const auto& bad : { test::writeListPastEndWav (file ("list.wav")), test::writeBadIxmlWav (file ("ixml.wav")),
                             test::writeJunkFile (file ("junk.wav")), test::writeJunkFile (file ("junk.mp3")),
                             test::writeJunkFlac (file ("junk.flac")) })
    {
        EXPECT_FALSE (pads.loadSample (0, bad)) << bad.getFileName();
        EXPECT_EQ (pads.pads[0].sample.load(), good);
    }

    // 60 bytes that claim 92 million frames: 8 frames, 64 bytes of pad.
    ASSERT_TRUE (pads.loadSample (1, test::writeHugeClaimWav (file ("huge.wav"))));
    const auto* huge = pads.pads[1].sample.load();
    EXPECT_EQ (huge->length, 8);
    // Capacity is checked as well as length: a buffer reserved from the header's claim and then
    // shortened would still hold the memory, and only the capacity shows it.
    EXPECT_EQ (huge->left.capacity(), 8u);
    EXPECT_TRUE (huge->truncated);

    // Cut at 3000 bytes with a header of 1.43 s: 33 ms, the sound it holds.
    ASSERT_TRUE (pads.loadSample (2, test::writeCutWav (file ("cut.wav"))));
    const auto* cut = pads.pads[2].sample.load();
    EXPECT_EQ (cut->length, test::cutWavFrames);
    EXPECT_TRUE (cut->truncated);
    EXPECT_NEAR (cut->left[25], 0.5f, 1.0e-3f);
    // The flag belongs to each sample, so an intact file loaded into the same bank does not carry
    // it.
    EXPECT_FALSE (good->truncated);

    // An MP3 holding 10 of the 20 frames its Info header names: the same notice.
    ASSERT_TRUE (pads.loadSample (3, test::infoMp3 (20, 10).writeTo (file ("cut.mp3"))));
    // An MPEG-1 Layer III frame decodes to 1152 samples, so ten frames give 11520 where the header
    // promises 23040.
    EXPECT_EQ (pads.pads[3].sample.load()->length, 10 * 1152);
    EXPECT_TRUE (pads.pads[3].sample.load()->truncated);

    // One call collects the notices of all the loads above, refused and shortened files in
    // separate lists.
    const auto notices = pads.takeFileNotices();
    EXPECT_EQ (notices.unreadable, juce::StringArray ({ "list.wav", "ixml.wav", "junk.wav", "junk.mp3", "junk.flac" }));
    EXPECT_EQ (notices.truncated, juce::StringArray ({ "huge.wav", "cut.wav", "cut.mp3" }));
    // The text has one line a file without a closing line break, the unreadable ones first. The
    // two files with broken chunks get an added sentence about the header, which the junk files do
    // not.
    EXPECT_EQ (SamplePads::fileNoticeText (notices),
               "Cannot read \"list.wav\". Its header is damaged.\nCannot read \"ixml.wav\". Its header is damaged.\nCannot read \"junk.wav\".\nCannot read \"junk.mp3\".\n"
               "Cannot read \"junk.flac\".\n"
               "\"huge.wav\" holds less than its header says: only that part is used.\n"
               "\"cut.wav\" holds less than its header says: only that part is used.\n"
               "\"cut.mp3\" holds less than its header says: only that part is used.");
    // Taking the notices empties the list, so no file is reported twice for one load.
    EXPECT_TRUE (pads.takeFileNotices().isEmpty());

    // A file that is not there is no news.
    EXPECT_FALSE (pads.loadSample (0, file ("missing.wav")));
    EXPECT_TRUE (pads.takeFileNotices().isEmpty());
}

// The claim of 2^36 frames is about 199 hours at 96 kHz, and 512 GiB as two float channels. Even
// the limit of 120 seconds would allow 11,520,000 frames, so the memory has to follow what was
// decoded and not the header.
TEST_F (SamplePadsModel, ACompressedSampleClaimingHoursTakesOnlyTheMemoryOfItsSound)
{
    // 4410 frames of FLAC under a STREAMINFO total of 2^36 frames.
    const auto f = test::writeClaimingFlac (file ("claims.flac"), 4410, 96000.0);
    ASSERT_TRUE (f.existsAsFile());
    ASSERT_TRUE (pads.loadSample (0, f));
    const auto* s = pads.pads[0].sample.load();
    EXPECT_LE (s->length, 4410);
    // Up to 109 frames may be missing at the end of the stream, but the sound as a whole must be
    // there.
    EXPECT_GT (s->length, 4300);
    // A vector that grows by doubling can end with more room than it needs, so the buffer has to
    // be fitted to the decoded length.
    EXPECT_LE (s->left.capacity(), 4410u);
    EXPECT_TRUE (s->truncated);
    EXPECT_EQ (pads.takeFileNotices().truncated, juce::StringArray { "claims.flac" });
}

TEST_F (SamplePadsModel, ABankRecordNamesEachBadFileOnceARunAndALoadEveryTime)
{
    const auto junk = test::writeJunkFile (file ("junk.wav"));
    const auto cut = test::writeCutWav (file ("cut.wav"));
    auto* first = new juce::DynamicObject();
    first->setProperty ("path", junk.getFullPathName());
    auto* second = new juce::DynamicObject();
    second->setProperty ("path", cut.getFullPathName());
    // The var objects hold counted references to both objects, so nothing is deleted by hand. The
    // position in the array is the pad number: junk.wav goes to pad 0 and cut.wav to pad 1.
    const juce::var record (juce::Array<juce::var> { juce::var (first), juce::var (second) });

    pads.fromVar (record);
    EXPECT_FALSE (pads.pads[0].isLoaded());
    // A bad file in one entry does not stop the entries after it from loading.
    EXPECT_TRUE (pads.pads[1].isLoaded());
    auto notices = pads.takeFileNotices();
    EXPECT_EQ (notices.unreadable, juce::StringArray ({ "junk.wav" }));
    EXPECT_EQ (notices.truncated, juce::StringArray ({ "cut.wav" }));

    // The same record again (a scene recall, a reopened project): nothing more to say.
    pads.reset();
    // What was already reported outlives reset(), otherwise both files would be named again here.
    pads.fromVar (record);
    EXPECT_TRUE (pads.takeFileNotices().isEmpty());

    // A load the user asks for is answered every time.
    EXPECT_FALSE (pads.loadSample (3, junk));
    // This junk file was named during the first record load, yet loadSample reports it again: only
    // loads from a record are held to one notice.
    EXPECT_EQ (pads.takeFileNotices().unreadable, juce::StringArray ({ "junk.wav" }));
}

TEST_F (SamplePadsModel, ANaNFilePlaysSilenceWhereTheNaNWasAndSoundElsewhere)
{
    // This switches off only the use of the gain during playback. The gain is still computed at
    // load, as the check of 0.891 / 0.25 = 3.564 shows, and the NaN frames do not spoil the peak
    // it is based on.
    pads.normalize = false;
    ASSERT_TRUE (pads.loadSample (0, test::writeNanFloatWav (file ("nan.wav"))));
    const auto* s = pads.pads[0].sample.load();
    ASSERT_EQ (s->length, 1000);
    EXPECT_FLOAT_EQ (s->normalizeGain, 0.891f / 0.25f);
    EXPECT_FALSE (s->truncated);

    pads.pads[0].trigger = 1.0f;
    // Renders 1024 samples for a sound of 1000 frames, so the loop also covers the silence after
    // the end.
    const auto out = test::renderPads (pads, 4, 256, 48000.0);
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[(size_t) i]) && std::isfinite (out.right[(size_t) i])) << i;
        // Frames 100 to 109 held the NaN and must give exactly 0, while their neighbours keep the
        // full 0.25.
        if (i >= 100 && i < 110)
        {
            EXPECT_EQ (out.left[(size_t) i], 0.0f) << i;
        }
        else if (i >= 96 && i < 900)   // after the rise, before the end's fade
        {
            EXPECT_NEAR (out.left[(size_t) i], 0.25f, 1.0e-6f) << i;
        }
    }
    EXPECT_NEAR (out.right[500], 0.25f, 1.0e-6f);
}

TEST_F (SamplePadsModel, AFileOfHugeSamplesPlaysItsHeldSoundAndNeverNaN)
{
    // ±3e38 in turn: held to ±1000 as it is read, normalized to 0.891, read between frames
    // on a 44.1 kHz device.
    ASSERT_TRUE (pads.loadSample (0, test::writeHugeFloatWav (file ("huge.wav"))));
    const auto* s = pads.pads[0].sample.load();
    ASSERT_EQ (s->length, 1000);
    EXPECT_EQ (s->left[0], heldSampleLimit);
    EXPECT_EQ (s->right[0], -heldSampleLimit);
    // With the limit at 1000 the gain is 0.000891, which brings the held samples back to a peak of
    // 0.891.
    EXPECT_FLOAT_EQ (s->normalizeGain, 0.891f / heldSampleLimit);

    pads.pads[0].trigger = 1.0f;
    const auto out = test::renderPads (pads, 4, 256, 44100.0);
    float peak = 0.0f;
    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        // Asserted before the peak is updated, because comparisons with NaN are false and the
        // maximum alone could pass over one.
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
    }
    // The lower bound rules out a player that avoids NaN by playing silence, and the upper one a
    // sound above the normalized peak.
    EXPECT_GT (peak, 0.5f);
    EXPECT_LE (peak, 0.8911f);
}

//==============================================================================
TEST_F (SamplePadsModel, TheRegionIsHeldByOneRule)
{
    struct Row { float start, end, wantStart, wantEnd; };
    // Start is held to 0 .. 0.999 and end to start + 0.001 .. 1, so a region is never empty or
    // reversed. An end of 0.2 under a start of 0.5 becomes 0.501, and a start of 1.2 becomes
    // 0.999, which leaves room for the smallest region. The NaN row comes out as the whole sample.
    const Row rows[] = { { 0.5f, 0.2f, 0.5f, 0.501f }, { 1.2f, 2.0f, 0.999f, 1.0f }, { -1.0f, 7.0f, 0.0f, 1.0f },
                         { NAN, NAN, 0.0f, 1.0f }, { 0.25f, 0.75f, 0.25f, 0.75f }, { 0.3f, -5.0f, 0.3f, 0.301f } };
    for (const auto& row : rows)
    {
        // Pad 5 has no sample, so the rule works on fractions alone and needs no length.
        pads.setStartEnd (5, row.start, row.end);
        EXPECT_FLOAT_EQ (pads.pads[5].start.load(), row.wantStart) << row.start << " " << row.end;
        EXPECT_FLOAT_EQ (pads.pads[5].end.load(), row.wantEnd) << row.start << " " << row.end;
    }
}

TEST_F (SamplePadsModel, ARecordsRegionIsHeldTooSoNoVoiceReadsOutsideItsSample)
{
    const auto wav = test::writeConstantWav (file ("k.wav"), 0.5f, 300);
    juce::Array<juce::var> list;
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", wav.getFullPathName());
    object->setProperty ("start", -1.0);
    object->setProperty ("end", 7.0);
    list.add (juce::var (object));
    // The record takes another way in than setStartEnd, yet -1 and 7 must come out as 0 and 1 by
    // the same rule.
    pads.fromVar (juce::var (list));
    ASSERT_TRUE (pads.pads[0].isLoaded());
    EXPECT_FLOAT_EQ (pads.pads[0].start.load(), 0.0f);
    EXPECT_FLOAT_EQ (pads.pads[0].end.load(), 1.0f);

    // Even values stored around the rule play inside the sample (ASan watches the reads).
    pads.pads[0].start = 0.9999f;
    // With 300 frames, the stored values stand for positions 299.97 and 1500. Used as they are,
    // they would lead the voice 1200 frames past the end of the buffer, so the player has to hold
    // them itself.
    pads.pads[0].end = 5.0f;
    pads.pads[0].trigger = 1.0f;
    const auto out = test::renderPads (pads, 4, 128, 48000.0);
    for (auto v : out.left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST_F (SamplePadsModel, AutoTrimFramesTheAudiblePart)
{
    // One second at 48 kHz with sound only in frames 10000 to 19999.
    std::vector<float> v (48000, 0.0f);
    for (int i = 10000; i < 20000; ++i)
        v[(size_t) i] = 0.5f;
    ASSERT_TRUE (pads.loadSample (0, test::writeWav (file ("t.wav"), { v }, 48000.0)));
    pads.autoTrim (0);
    // The region opens 240 frames, or 5 ms, before the first audible frame: 9760 / 48000 = 0.2033.
    EXPECT_FLOAT_EQ (pads.pads[0].start.load(), (10000.0f - 240.0f) / 48000.0f);
    // It closes 1440 frames, or 30 ms, after the last audible frame. The added 1 turns that
    // frame's index into an exclusive end: 21440 / 48000 = 0.4467.
    EXPECT_FLOAT_EQ (pads.pads[0].end.load(), (19999.0f + 1440.0f + 1.0f) / 48000.0f);

    ASSERT_TRUE (pads.loadSample (1, test::writeConstantWav (file ("silent.wav"), 0.0f, 48000)));
    pads.autoTrim (1);
    EXPECT_FLOAT_EQ (pads.pads[1].start.load(), (47999.0f - 240.0f) / 48000.0f);   // 5 ms before the last frame
    EXPECT_FLOAT_EQ (pads.pads[1].end.load(), 1.0f);

    ASSERT_TRUE (pads.loadSample (2, test::writeConstantWav (file ("short.wav"), 0.0f, 63)));
    // A sample of 63 frames is too short to trim. The region is moved off its default first, so
    // that leaving it alone can be told from resetting it to the whole sample.
    pads.setStartEnd (2, 0.25f, 0.5f);
    pads.autoTrim (2);
    EXPECT_FLOAT_EQ (pads.pads[2].start.load(), 0.25f);
    EXPECT_FLOAT_EQ (pads.pads[2].end.load(), 0.5f);
    pads.autoTrim (3);   // empty: nothing
}

TEST_F (SamplePadsModel, AReplacedSampleIsRetiredAndFreedByTheFirstReleaseAfter2500ms)
{
    ASSERT_TRUE (pads.loadSample (0, test::writeConstantWav (file ("a.wav"), 0.5f, 1000)));
    // A weak pointer shows when the sample is destroyed without keeping it alive itself.
    std::weak_ptr<const PadSample> first = pads.pads[0].sampleHolder;
    pads.pads[0].trigger = 1.0f;
    // One block starts the voice, so the sample is replaced while it is being played. That is the
    // case retirement exists for: the audio side may still hold the raw pointer.
    test::renderPads (pads, 1, 128, 48000.0);
    ASSERT_TRUE (pads.pads[0].playing.load());

    ASSERT_TRUE (pads.loadSample (0, test::writeConstantWav (file ("b.wav"), 0.25f, 1000)));
    EXPECT_EQ (pads.retiredSampleCount(), 1);
    EXPECT_FALSE (first.expired());

    clock.advanceMillis (2500.0);
    pads.releaseRetiredSamples();
    EXPECT_FALSE (first.expired());   // exactly 2500 ms: not yet
    clock.advanceMillis (1.0);
    // 2501 ms have now passed. The age must exceed 2500 ms, and the sample goes only when this
    // call is made, not when the clock moves.
    pads.releaseRetiredSamples();
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (pads.retiredSampleCount(), 0);

    // The voice of the replaced sample stopped at the next block, without reading it.
    test::renderPads (pads, 1, 128, 48000.0);
    // The old sample is already destroyed at this point, so a voice that still used it would read
    // freed memory.
    EXPECT_FALSE (pads.pads[0].playing.load());
}

TEST_F (SamplePadsModel, ClearAndSwapMoveWhatBelongsToTheSampleAndKeepTheKeys)
{
    ASSERT_TRUE (pads.loadSample (0, test::writeConstantWav (file ("a.wav"), 0.5f, 1000)));
    // The two pads get different keys, and pad 0 gets settings unlike the defaults, so the checks
    // can tell what moved from what stayed.
    pads.pads[0].key = 'Q';
    pads.pads[1].key = 'W';
    pads.pads[0].cc = 20;
    pads.pads[0].choke = 2;
    pads.pads[0].colour = 4;
    pads.setPadGain (0, -6.0f);
    pads.setStartEnd (0, 0.25f, 0.75f);
    const auto* sample = pads.pads[0].sample.load();

    int changes = 0;
    pads.onChange = [&] { ++changes; };
    pads.swapPads (0, 1);
    // A swap changes two pads but reports one change.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (pads.pads[1].sample.load(), sample);
    // The owning holder has to move together with the raw pointer. If they parted, a pad could
    // play a sample that another pad is free to release.
    EXPECT_EQ (pads.pads[1].sampleHolder.get(), sample);
    EXPECT_EQ (pads.pads[0].sample.load(), nullptr);
    EXPECT_EQ (pads.pads[1].name, "a");
    EXPECT_EQ (pads.pads[1].cc.load(), 20);
    EXPECT_EQ (pads.pads[1].choke.load(), 2);
    EXPECT_EQ (pads.pads[1].colour, 4);
    // The notes began as 36 on pad 0 and 37 on pad 1, and they travel with the samples.
    EXPECT_EQ (pads.pads[1].midiNote.load(), 36);
    EXPECT_EQ (pads.pads[0].midiNote.load(), 37);
    EXPECT_FLOAT_EQ (pads.pads[1].gainDb, -6.0f);
    EXPECT_FLOAT_EQ (pads.pads[1].start.load(), 0.25f);
    EXPECT_EQ (pads.pads[0].key, 'Q');   // keys stay with the position
    EXPECT_EQ (pads.pads[1].key, 'W');

    // A pad swapped with itself, or with number 16 beyond the last pad, changes nothing and
    // reports nothing.
    pads.swapPads (3, 3);
    pads.swapPads (0, 16);
    EXPECT_EQ (changes, 1);

    pads.clearPad (1);
    EXPECT_EQ (changes, 2);
    EXPECT_FALSE (pads.pads[1].isLoaded());
    EXPECT_TRUE (pads.pads[1].name.isEmpty());
    EXPECT_TRUE (pads.pads[1].path.isEmpty());
    // Clearing drops the sample with its name, path and region, but the controller number and gain
    // stay set for the next sample.
    EXPECT_FLOAT_EQ (pads.pads[1].end.load(), 1.0f);
    EXPECT_EQ (pads.pads[1].cc.load(), 20);
    EXPECT_FLOAT_EQ (pads.pads[1].gainDb, -6.0f);
    // The cleared sample is retired rather than freed at once. The count of 1 also shows that the
    // swap retired nothing.
    EXPECT_EQ (pads.retiredSampleCount(), 1);
}

TEST_F (SamplePadsModel, MasterGainIsHeldAndSilentAtTheBottom)
{
    // The gain is 10^(dB / 20), so -6 dB gives 0.5012. From -59.9 dB down it is exactly 0, while
    // -59.8 dB still sounds at 0.00102. A request for 12 dB is held to 6 dB, or 1.995.
    const std::pair<float, float> rows[] = { { 0.0f, 1.0f }, { -6.0f, 0.5011872f }, { -59.9f, 0.0f }, { -59.8f, 0.0010233f },
                                             { -80.0f, 0.0f }, { 12.0f, 1.9952623f } };
    for (const auto& [db, linear] : rows)
    {
        pads.setMasterGain (db);
        EXPECT_NEAR (pads.masterGain.load(), linear, 1e-6f) << db;
    }
    // This reads what the last row left behind, so the 12 dB row has to stay last.
    EXPECT_FLOAT_EQ (pads.masterGainDb, 6.0f);
}

//==============================================================================
TEST_F (SamplePadsModel, RenamingFollowsTheFileAndEveryPadThatUsesIt)
{
    const auto kick = test::writeConstantWav (file ("kick.wav"), 0.5f, 100);
    ASSERT_TRUE (pads.loadSample (0, kick));
    // Two pads share one file, so a rename asked of one has to reach the other.
    ASSERT_TRUE (pads.loadSample (5, kick));
    juce::String error;
    int changes = 0;
    pads.onChange = [&] { ++changes; };

    EXPECT_TRUE (pads.renameSampleFile (0, "KICK", error));   // another letter case: nothing changes
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (kick.existsAsFile());

    // The colon and question mark are dropped, the outer spaces trimmed and the old extension put
    // back, which gives "Big Kick.wav".
    EXPECT_TRUE (pads.renameSampleFile (0, "  Big: Kick?  ", error)) << error;
    const auto moved = file ("Big Kick.wav");
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_FALSE (kick.exists());
    for (int pad : { 0, 5 })
    {
        EXPECT_EQ (pads.pads[(size_t) pad].path, moved.getFullPathName());
        EXPECT_EQ (pads.pads[(size_t) pad].name, "Big Kick");
    }
    // One rename is one change, although two pads were updated.
    EXPECT_EQ (changes, 1);

    test::writeConstantWav (file ("snare.wav"), 0.5f, 100);
    EXPECT_FALSE (pads.renameSampleFile (0, "snare", error));
    EXPECT_EQ (error, "A file named \"snare.wav\" already exists in that folder.");
    // The refused rename leaves the pad's file where it was, and snare.wav is not overwritten.
    EXPECT_TRUE (moved.existsAsFile());

    // Nothing is left of this name once the forbidden characters and the spaces are gone.
    EXPECT_FALSE (pads.renameSampleFile (0, " /:* ", error));
    EXPECT_EQ (error, "Enter a file name.");

    // A name that would leave the folder names an entry of the folder instead.
    EXPECT_TRUE (pads.renameSampleFile (0, "../up", error)) << error;
    // Only the slash is removed from "../up", so the two dots become an ordinary part of the name
    // "..up.wav".
    const auto up = file ("..up.wav");
    EXPECT_TRUE (up.existsAsFile());
    EXPECT_EQ (pads.pads[5].path, up.getFullPathName());

    // The file disappears behind the pads' back while their paths still name it, so the rename has
    // to look at the disk and not only at the pad.
    up.deleteFile();
    EXPECT_FALSE (pads.renameSampleFile (0, "other", error));
    EXPECT_EQ (error, "The sample file no longer exists on disk.");
    EXPECT_FALSE (pads.renameSampleFile (7, "other", error));   // an empty pad
    EXPECT_EQ (error, "The sample file no longer exists on disk.");
}

} // namespace
