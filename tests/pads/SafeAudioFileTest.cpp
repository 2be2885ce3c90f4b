/*
 * Checks that opening an audio file either refuses it with a stated reason or gives a reader for
 * just the frames the file really holds. The tests build small files byte by byte or with the
 * framework's own writers, open them through the fixture, then compare claimed, readable and
 * decoded frames. Two tables, one of refusals and one of readable files, each drive a
 * parameterised test; single tests cover what a row cannot express, such as a file that shrinks
 * while open. Reading can lower the number of readable frames, so for damaged streams the length
 * is judged after the read. The closing tests check the sentence shown to the user, which depends
 * on the shared uiLanguage.
 */
#include "HostileAudioFiles.h"
#include "PadTestFiles.h"
#include "TempHome.h"

#include "pads/SafeAudioFile.h"

#include "core/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace ondrel;
using test::ByteWriter;

// Base of the single tests and, through two subclasses, of both tables. It keeps the format
// manager that every open() needs and places test files below the temporary home.
class SafeAudioFileTest : public test::TempHomeTest
{
protected:
    // googletest builds a new fixture object for each test, so the manager is empty here and the
    // formats are registered once per test.
    void SetUp() override { formats.registerBasicFormats(); }

    juce::File file (const juce::String& name) const { return tempHome.home().getChildFile (name); }

    // A null result means the file was refused, and the reason is then in `why` if the caller
    // passed one. Inside the fixture this name hides the POSIX call of the same name.
    std::unique_ptr<CheckedAudioReader> open (const juce::File& f, juce::String* why = nullptr)
    {
        return openAudioFileSafely (formats, f, why);
    }

    /** Reads every readable frame of channel 1 as floats. */
    static std::vector<float> readAll (CheckedAudioReader& reader)
    {
        // The whole length is read in one call and its count is cast to int, so this suits short
        // files only; readInChunks is for streams whose end shows up while reading. `right` takes
        // its size from `left`, which is declared just before it.
        std::vector<float> left ((size_t) reader.lengthInSamples), right (left.size());
        float* channels[] = { left.data(), right.data() };
        EXPECT_TRUE (reader.read (channels, 2, 0, (int) left.size()));
        // Trimmed after the read and not before, because the read itself may find that fewer
        // frames are there than the length promised.
        left.resize ((size_t) reader.readableFrames());
        return left;
    }

    juce::AudioFormatManager formats;
};

//==============================================================================
/** An extensible WAV ("RIFF" size patched by finishRiff) whose 40-byte format chunk names
    the sub-format (1 integers, 3 floats) and the channel mask, and `frames` frames of
    zero bytes. */
ByteWriter extensibleWav (int subFormat, int channels, int bits, std::uint32_t mask, int frames)
{
    // One frame is a sample of every channel: 200 channels of 16 bits make 400 bytes, so two
    // frames fill 800.
    const int frameBytes = channels * bits / 8;
    ByteWriter w;
    w.tag ("RIFF").le32 (0).tag ("WAVE");
    // The 40 bytes are the 16 of a plain format chunk, 2 for the size of the extension and the 22
    // of the extension itself. Those 22 hold the valid bits (2), the channel mask (4) and a
    // 16-byte sub-format identifier, whose first four bytes carry the format number.
    w.tag ("fmt ").le32 (40).le16 (0xfffe).le16 (channels).le32 (48000).le32 ((std::uint32_t) (48000 * frameBytes))
        .le16 (frameBytes).le16 (bits).le16 (22).le16 (bits).le32 (mask)
        .le32 ((std::uint32_t) subFormat).le16 (0).le16 (0x10).raw ("\x80\0\0\xaa\0\x38\x9b\x71", 8);
    // The data size lies at offset 64 (12 bytes of RIFF header, 8 + 40 of format chunk, 4 of tag)
    // and the samples start at 68. A caller that passes no frames and appends its own samples must
    // patch that offset afterwards.
    w.tag ("data").le32 ((std::uint32_t) (frames * frameBytes)).fill (frames * frameBytes, 0);
    finishRiff (w);
    return w;
}

/** An AIFC of one channel at 44.1 kHz whose common chunk names the compression, and 100
    frames of zero bytes. */
ByteWriter aifc (const char* compression, int bits)
{
    ByteWriter w;
    w.tag ("FORM").be32 (0).tag ("AIFC").tag ("FVER").be32 (4).be32 (0xa2805140);
    // The 24 bytes are the 18 of a plain common chunk, the four-letter compression and an empty
    // name with its pad (2). The rate is an 80-bit extended float: exponent 0x400e means 2^15, and
    // the mantissa's top 16 bits, 0xac44, are 44100.
    w.tag ("COMM").be32 (24).be16 (1).be32 (100).be16 (bits).be16 (0x400e).be32 (0xac440000).be32 (0).tag (compression).be16 (0);
    // The chunk size counts the 8 bytes of the offset and block size fields as well as the
    // samples. For 16 bits that is 8 + 200 = 208.
    w.tag ("SSND").be32 ((std::uint32_t) (8 + 100 * bits / 8)).be32 (0).be32 (0).fill (100 * bits / 8, 0);
    // The FORM size is everything after the first 8 bytes, so it can only be filled in once the
    // rest is written. The last argument asks for big-endian order, as AIFF needs.
    w.patch32 (4, (std::uint32_t) (w.size() - 8), true);
    return w;
}

// One file that must be refused. `write` has to create the file at the path it is given, `reason`
// is compared letter for letter, and `what` only labels a failure.
struct RefusedRow
{
    // Printed when an expectation fails, so a failing row can be told from its neighbours without
    // counting them.
    const char* what;
    // The extension counts, since the kind is judged from the name as well as from the first
    // bytes.
    const char* name;
    std::function<void (const juce::File&)> write;
    const char* reason;
};

// Joins the fixture with the row type; each row becomes a test of its own, with its own fixture
// and format manager.
class RefusedAudioFile : public SafeAudioFileTest, public ::testing::WithParamInterface<RefusedRow> {};

// Each is refused before any framework reader sees it, at once: no decoder is tried in
// turn, none loops or reads past its end.
TEST_P (RefusedAudioFile, IsRefusedBeforeAnyDecoderRuns)
{
    const auto f = file (GetParam().name);
    GetParam().write (f);
    juce::String why;
    EXPECT_EQ (open (f, &why), nullptr) << GetParam().what;
    EXPECT_EQ (why, GetParam().reason) << GetParam().what;
}

// The lambdas write their files only when their row's test runs. Most rows break a single thing in
// an otherwise plausible file, so that the expected reason can only come from that one check.
INSTANTIATE_TEST_SUITE_P (Table, RefusedAudioFile, ::testing::Values (
    RefusedRow { "a LIST/adtl chunk past the end", "list.wav", [] (const juce::File& f) { test::writeListPastEndWav (f); }, "a chunk runs past the end of the file" },
    RefusedRow { "a sub-chunk past its LIST", "sublist.wav", [] (const juce::File& f)
                 {
                     auto w = test::toneWav (50);
                     // The LIST itself fits the file: 16 bytes are INFO (4), the INAM header (8)
                     // and "name" (4). Only the inner size of 400 is too large, so a check of the
                     // outer chunks alone would let this through.
                     w.tag ("LIST").le32 (16).tag ("INFO").tag ("INAM").le32 (400).text ("name");
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "a list chunk runs past its end" },
    RefusedRow { "an iXML text that is not UTF-8", "ixml.wav", [] (const juce::File& f) { test::writeBadIxmlWav (f); }, "a metadata text that is not UTF-8" },
    RefusedRow { "an axml text that is not UTF-8", "axml.wav", [] (const juce::File& f)
                 {
                     auto w = test::toneWav (50);
                     // In UTF-8 the byte 0xc3 opens a two-byte sequence, and here the text ends
                     // before the second byte. All four bytes lie inside the chunk, so the sizes
                     // are right and the text alone is at fault.
                     w.tag ("axml").le32 (4).text ("<a>\xc3");
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "a metadata text that is not UTF-8" },
    RefusedRow { "a chunk before the data past the end", "bext.wav", [] (const juce::File& f)
                 {
                     auto w = test::wavStart (1, 1, 44100, 16);
                     // Claims 2^31 - 1 bytes where 20 follow. The chunk stands before any sample
                     // data, so stepping over it by its size would leave the file before the sound
                     // is found.
                     w.tag ("bext").le32 (0x7fffffff).fill (20, 0);
                     w.writeTo (f);
                 }, "a chunk runs past the end of the file" },
    RefusedRow { "a format chunk too short", "fmt.wav", [] (const juce::File& f)
                 {
                     ByteWriter w;
                     // A plain format chunk has 16 bytes; this one stops after the rate, so the
                     // block size and the bits per sample are absent.
                     w.tag ("RIFF").le32 (28).tag ("WAVE").tag ("fmt ").le32 (8).le16 (1).le16 (1).le32 (44100)
                         .tag ("data").le32 (4).le32 (0);
                     w.writeTo (f);
                 }, "a damaged format chunk" },
    RefusedRow { "64-bit float samples", "f64.wav", [] (const juce::File& f)
                 {
                     // Format 3 is floating point. The 16 data bytes are two whole 8-byte samples,
                     // so nothing but the sample width can cause the refusal.
                     auto w = test::wavStart (3, 1, 44100, 64);
                     w.tag ("data").le32 (16).fill (16, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "64-bit float samples are not supported: save it as 32-bit float or 24-bit." },
    RefusedRow { "12-bit samples", "b12.wav", [] (const juce::File& f)
                 {
                     auto w = test::wavStart (1, 1, 44100, 12);
                     w.tag ("data").le32 (16).fill (16, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "a sample format that cannot be read" },
    RefusedRow { "3000 channels", "wide.wav", [] (const juce::File& f)
                 {
                     auto w = test::wavStart (1, 3000, 44100, 16);
                     // 3000 channels of 2 bytes make 6000 bytes, exactly one frame: the data is
                     // consistent, and only the channel count is refused.
                     w.tag ("data").le32 (6000).fill (6000, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "It has more than 64 channels." },
    RefusedRow { "a rate above 768 kHz", "fast.wav", [] (const juce::File& f)
                 {
                     auto w = test::wavStart (1, 1, 2000000, 16);
                     w.tag ("data").le32 (16).fill (16, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "a sample format that cannot be read" },
    RefusedRow { "no data chunk", "nodata.wav", [] (const juce::File& f)
                 {
                     // finishRiff still patches the RIFF size, so the file is well formed as far
                     // as it goes and ends after its format chunk.
                     auto w = test::wavStart (1, 1, 44100, 16);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "no format or no sample data" },
    RefusedRow { "an AIFF chunk past the end", "mark.aiff", [] (const juce::File& f)
                 {
                     ByteWriter w;
                     w.tag ("FORM").be32 (0).tag ("AIFF").tag ("COMM").be32 (18).be16 (1).be32 (4).be16 (16)
                         .be16 (0x400e).be32 (0xac440000).be32 (0)
                         .tag ("MARK").be32 (5000).be16 (300).fill (4, 0);
                     w.writeTo (f);
                 }, "a chunk runs past the end of the file" },
    RefusedRow { "16-bit floats of an extensible WAV", "f16x.wav", [] (const juce::File& f) { extensibleWav (3, 2, 16, 3, 1000).writeTo (f); },
                 "a sample format that cannot be read" },
    RefusedRow { "24-bit floats of an extensible WAV", "f24x.wav", [] (const juce::File& f) { extensibleWav (3, 1, 24, 4, 1000).writeTo (f); },
                 "a sample format that cannot be read" },
    RefusedRow { "16-bit floats of a plain WAV", "f16.wav", [] (const juce::File& f)
                 {
                     auto w = test::wavStart (3, 1, 44100, 16);
                     w.tag ("data").le32 (200).fill (200, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "a sample format that cannot be read" },
    RefusedRow { "an extensible WAV of another sub-format", "alaw.wav", [] (const juce::File& f) { extensibleWav (6, 1, 8, 4, 100).writeTo (f); },
                 "mu-law and A-law are not supported." },
    RefusedRow { "an extensible format chunk too short for its sub-format", "short.wav", [] (const juce::File& f)
                 {
                     ByteWriter w;
                     // The format number 0xfffe promises the 22-byte extension that carries the
                     // real sub-format, but the chunk has 18 bytes and gives the extension's size
                     // as 0, so what the samples are cannot be known.
                     w.tag ("RIFF").le32 (0).tag ("WAVE").tag ("fmt ").le32 (18).le16 (0xfffe).le16 (1).le32 (44100).le32 (88200)
                         .le16 (2).le16 (16).le16 (0).tag ("data").le32 (200).fill (200, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "a damaged format chunk" },
    RefusedRow { "16-bit floats of an AIFC (fl32)", "f16.aifc", [] (const juce::File& f) { aifc ("fl32", 16).writeTo (f); },
                 "a sample format that cannot be read" },
    RefusedRow { "8-bit floats of an AIFC (FL32)", "f8.aif", [] (const juce::File& f) { aifc ("FL32", 8).writeTo (f); },
                 "a sample format that cannot be read" },
    RefusedRow { "64-bit floats of an AIFC (fl64)", "f64.aif", [] (const juce::File& f) { aifc ("fl64", 64).writeTo (f); },
                 "64-bit float samples are not supported: save it as 32-bit float or 24-bit." },
    RefusedRow { "an AIFC of mu-law", "ulaw.aif", [] (const juce::File& f) { aifc ("ulaw", 16).writeTo (f); }, "mu-law and A-law are not supported." },
    RefusedRow { "an AIFC common chunk cut inside its compression", "comm.aif", [] (const juce::File& f)
                 {
                     ByteWriter w;
                     // 20 bytes are the 18 of a plain common chunk and two letters of the
                     // four-letter compression.
                     w.tag ("FORM").be32 (0).tag ("AIFC").tag ("COMM").be32 (20).be16 (1).be32 (100).be16 (16).be16 (0x400e)
                         .be32 (0xac440000).be32 (0).text ("fl");
                     w.tag ("SSND").be32 (208).be32 (0).be32 (0).fill (200, 0);
                     w.patch32 (4, (std::uint32_t) (w.size() - 8), true);
                     w.writeTo (f);
                 }, "a damaged common chunk" },
    RefusedRow { "200 channels (868 bytes) with a channel mask", "wide200.wav",
                 [] (const juce::File& f)
                 {
                     const auto w = extensibleWav (1, 200, 16, 0x3ffff, 2);
                     // Pins the layout of the file: 68 bytes of headers and 2 frames of 400 bytes.
                     // If extensibleWav changed its chunks, this would show it before the refusal
                     // is judged.
                     EXPECT_EQ (w.size(), 868u);
                     w.writeTo (f);
                 }, "It has more than 64 channels." },
    RefusedRow { "65 channels", "wide65.wav", [] (const juce::File& f)
                 {
                     // One channel over the limit of 64, with 130 bytes for one whole frame. The
                     // table of readable files has the other side of the limit, 64 channels that
                     // are accepted.
                     auto w = test::wavStart (1, 65, 44100, 16);
                     w.tag ("data").le32 (130).fill (130, 0);
                     test::finishRiff (w);
                     w.writeTo (f);
                 }, "It has more than 64 channels." },
    RefusedRow { "a FLAC header over junk frames (24 KB claiming 48.8 M frames)", "junk.flac",
                 [] (const juce::File& f) { test::writeJunkFlac (f); }, "its decoder finds no sound in it" },
    RefusedRow { "FLAC frames that all fail their check sum", "damaged.flac", [] (const juce::File& f)
                 {
                     // The header is intact and promises 20 blocks of 4096 frames. Since every
                     // block fails its check sum, the refusal can come only after decoding was
                     // tried, unlike the rows refused for their chunks.
                     auto w = test::flacStart (2, 20 * 4096);
                     for (int i = 0; i < 20; ++i)
                         test::addFlacConstantFrame (w, i, 1000, true);
                     w.writeTo (f);
                 }, "its decoder finds no sound in it" },
    RefusedRow { "an MP3 frame header over junk", "junkframe.mp3", [] (const juce::File& f)
                 {
                     ByteWriter w;
                     // The first four bytes pass for an MPEG frame header, so the file gets as far
                     // as its decoder, which then finds only text.
                     w.raw ("\xff\xfb\x50\xc4", 4).text ("no sound at all in these bytes");
                     w.writeTo (f);
                 }, "its decoder finds no sound in it" },
    RefusedRow { "junk named as a WAV", "junk.wav", [] (const juce::File& f) { test::writeJunkFile (f); }, "neither its name nor its bytes name a format that is read" },
    RefusedRow { "junk named as an MP3", "junk.mp3", [] (const juce::File& f) { test::writeJunkFile (f); }, "neither its name nor its bytes name a format that is read" },
    RefusedRow { "junk named as nothing", "junk", [] (const juce::File& f) { test::writeJunkFile (f); }, "neither its name nor its bytes name a format that is read" },
    RefusedRow { "an empty file", "empty.wav", [] (const juce::File& f) { f.create(); }, "neither its name nor its bytes name a format that is read" }));

// Declared ahead because the table test below needs it; the definition stands further down, beside
// the tests of cut files.
static std::vector<float> readInChunks (CheckedAudioReader& reader);

// One file that must open, with what reading it has to give. `claimed` above `frames` is what
// makes the test expect a file marked as truncated.
struct ReadRow
{
    const char* what;
    const char* name;
    std::function<void (const juce::File&)> write;
    juce::int64 frames, claimed;   ///< the frames read, and what the header says
    float peak;                    ///< the largest |sample| of channel 1
};

// Joins the fixture with the rows of readable files, as RefusedAudioFile does for the refused
// ones.
class ReadAudioFile : public SafeAudioFileTest, public ::testing::WithParamInterface<ReadRow> {};

// Each is read as the sound it holds: as many frames as there are, held samples, and a
// header that names more than that marked as such (the notice of a cut file).
TEST_P (ReadAudioFile, GivesTheSoundItHolds)
{
    const auto& row = GetParam();
    const auto f = file (row.name);
    row.write (f);
    juce::String why;
    auto reader = open (f, &why);
    // ASSERT and not EXPECT, because the lines below use the reader and would dereference null if
    // the file were refused.
    ASSERT_NE (reader, nullptr) << row.what << ": " << why;

    // The read comes before the checks of length: a damaged FLAC stream shows where it ends only
    // once it is decoded.
    const auto left = readInChunks (*reader);
    EXPECT_EQ ((juce::int64) left.size(), row.frames) << row.what;
    EXPECT_EQ (reader->readableFrames(), row.frames) << row.what;
    EXPECT_EQ (reader->claimedFrames(), row.claimed) << row.what;
    EXPECT_EQ (reader->isTruncated(), row.claimed > row.frames) << row.what;

    float peak = 0.0f;
    for (float v : left)
    {
        ASSERT_TRUE (std::isfinite (v)) << row.what;
        peak = std::max (peak, std::abs (v));
    }
    // The tolerance is 0.001 for peaks up to 1 and grows with larger ones, since a fixed 0.001
    // would be finer than a float can tell apart near a very large limit.
    EXPECT_NEAR (peak, row.peak, 1.0e-3f * std::max (row.peak, 1.0f)) << row.what;
}

INSTANTIATE_TEST_SUITE_P (Table, ReadAudioFile, ::testing::Values (
    ReadRow { "floats of ±3e38, held to ±heldSampleLimit", "huge.wav", [] (const juce::File& f) { test::writeHugeFloatWav (f); },
              1000, 1000, heldSampleLimit },
    ReadRow { "float peaks 12 dB over full scale, kept", "loud.wav", [] (const juce::File& f)
              {
                  auto w = test::wavStart (3, 1, 48000, 32);
                  w.tag ("data").le32 (400);
                  // One sample of -3.98 among samples of 0.5: 20 log10 (3.98) is about 12 dB.
                  // Being negative, it also shows that the peak is taken from the absolute value
                  // and that loud samples are not clipped to 1.
                  for (int i = 0; i < 100; ++i)
                      w.floatLe (i == 50 ? -3.98f : 0.5f);
                  test::finishRiff (w);
                  w.writeTo (f);
              }, 100, 100, 3.98f },
    ReadRow { "32-bit floats of an extensible WAV", "f32x.wav", [] (const juce::File& f)
              {
                  auto w = extensibleWav (3, 1, 32, 4, 0);
                  for (int i = 0; i < 100; ++i)
                      w.floatLe (0.25f);
                  // extensibleWav was asked for no frames and wrote a data size of 0 at offset 64.
                  // The 100 floats appended since take 400 bytes, and without this patch the chunk
                  // would still count as empty.
                  w.patch32 (64, 400);
                  test::finishRiff (w);
                  w.writeTo (f);
              }, 100, 100, 0.25f },
    ReadRow { "64 channels whose channel mask names more", "wide64.wav", [] (const juce::File& f)
              { extensibleWav (1, 64, 16, 0xffffffffu, 10).writeTo (f); }, 10, 10, 0.0f },
    ReadRow { "a plain AIFF whose common chunk runs on into \"fl32\"", "ints.aiff", [] (const juce::File& f)
              {
                  ByteWriter w;
                  // The form type is AIFF and not AIFC, so the four bytes after the usual 18 are
                  // not a compression and the samples stay 16-bit integers: 16384 / 32768 = 0.5.
                  // Taking "fl32" at its word would refuse the file, as the AIFC row above is.
                  w.tag ("FORM").be32 (0).tag ("AIFF").tag ("COMM").be32 (22).be16 (1).be32 (100).be16 (16).be16 (0x400e)
                      .be32 (0xac440000).be32 (0).tag ("fl32");
                  w.tag ("SSND").be32 (208).be32 (0).be32 (0);
                  for (int i = 0; i < 100; ++i)
                      w.be16 (16384);
                  w.patch32 (4, (std::uint32_t) (w.size() - 8), true);
                  w.writeTo (f);
              }, 100, 100, 0.5f },
    ReadRow { "byte-swapped integers of an AIFC (sowt)", "sowt.aif", [] (const juce::File& f)
              {
                  auto w = aifc ("sowt", 16);
                  // The order of the bytes decides the result. Read as little-endian, 00 40 is
                  // 0x4000 and gives 0.5; read big-endian as in other AIFF files, it would be
                  // 0x0040 and give about 0.002.
                  w.patch32 (w.size() - 4, 0x40004000);   // the last two frames: 0x4000, little-endian
                  w.writeTo (f);
              }, 100, 100, 0.5f },
    ReadRow { "one intact FLAC frame, then frames that fail their check sum", "damaged.flac", [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 21 * 4096);
                  test::addFlacConstantFrame (w, 0, 8192, false);
                  for (int i = 1; i < 21; ++i)
                      test::addFlacConstantFrame (w, i, 8192, true);
                  w.writeTo (f);
              }, 4096, 21 * 4096, 0.25f },
    ReadRow { "intact FLAC frames, then two at the end that fail their check sum", "tail.flac", [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 5 * 4096);
                  for (int i = 0; i < 5; ++i)
                      test::addFlacConstantFrame (w, i, 8192, i >= 3);
                  w.writeTo (f);
              }, 3 * 4096, 5 * 4096, 0.25f },
    ReadRow { "one intact FLAC frame, 17 that fail their check sum (69632 frames), then intact ones", "run.flac",
              [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 20 * 4096);
                  for (int i = 0; i < 20; ++i)
                      test::addFlacConstantFrame (w, i, 8192, i >= 1 && i < 18);
                  w.writeTo (f);
              }, 4096, 20 * 4096, 0.25f },
    ReadRow { "one intact FLAC frame, 17 lost to sync (69632 frames whose bytes are gone to zeros), then intact ones",
              "lost.flac", [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 20 * 4096);
                  test::addFlacConstantFrame (w, 0, 8192, false);
                  w.fill (17 * 14, 0);   // 17 frames of 14 bytes, no sync code left in them
                  for (int i = 18; i < 20; ++i)
                      test::addFlacConstantFrame (w, i, 8192, false);
                  w.writeTo (f);
              }, 4096, 20 * 4096, 0.25f },
    ReadRow { "one intact FLAC frame, 4 lost to sync, then 17 intact frames of silence (69632 frames) and sound", "quiet after.flac",
              [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 24 * 4096);
                  test::addFlacConstantFrame (w, 0, 8192, false);
                  w.fill (4 * 14, 0);
                  // Blocks 1 to 4 are lost, 5 to 21 are real silence and 22 and 23 have sound. The
                  // silence is as long as the gap that ends a file in the rows above, but it was
                  // decoded, so all 24 blocks count.
                  for (int i = 5; i < 24; ++i)
                      test::addFlacConstantFrame (w, i, i < 22 ? 0 : 8192, false);
                  w.writeTo (f);
              }, 24 * 4096, 24 * 4096, 0.25f },
    ReadRow { "one intact FLAC frame, 4 lost to sync, 2 with sound, then 17 of silence and sound", "sound then quiet.flac",
              [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 25 * 4096);
                  test::addFlacConstantFrame (w, 0, 8192, false);
                  w.fill (4 * 14, 0);
                  for (int i = 5; i < 25; ++i)
                      test::addFlacConstantFrame (w, i, i < 7 || i == 24 ? 8192 : 0, false);
                  w.writeTo (f);
              }, 25 * 4096, 25 * 4096, 0.25f },
    ReadRow { "a FLAC frame that fails its check sum between intact ones, as silence", "hole.flac", [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 3 * 4096);
                  for (int i = 0; i < 3; ++i)
                      test::addFlacConstantFrame (w, i, 8192, i == 1);
                  w.writeTo (f);
              }, 3 * 4096, 3 * 4096, 0.25f },
    ReadRow { "a FLAC stream that holds fewer frames than STREAMINFO says", "short.flac", [] (const juce::File& f)
              {
                  auto w = test::flacStart (2, 10 * 4096);
                  for (int i = 0; i < 4; ++i)
                      test::addFlacConstantFrame (w, i, 8192, false);
                  w.writeTo (f);
              }, 4 * 4096, 10 * 4096, 0.25f },
    ReadRow { "an MP3 holding 10 of the 20 frames its Info header names", "cut.mp3", [] (const juce::File& f) { test::infoMp3 (20, 10).writeTo (f); },
              10 * 1152, 20 * 1152, 0.0f },
    ReadRow { "an MP3 holding 10 of the 20 frames its VBRI header names", "cutvbri.mp3", [] (const juce::File& f) { test::vbriMp3 (20, 10).writeTo (f); },
              10 * 1152, 20 * 1152, 0.0f },
    ReadRow { "an MP3 holding the frames its Info header names (less the decoder's delay)", "whole.mp3",
              [] (const juce::File& f) { test::infoMp3 (10, 10).writeTo (f); }, 10 * 1152 - 529, 10 * 1152 - 529, 0.0f }));

TEST_F (SafeAudioFileTest, NeitherNameNorBytesOfAFormatMeansNoDecoderAtAll)
{
    juce::String why;
    EXPECT_EQ (open (test::writeJunkFile (file ("junk.mp3")), &why), nullptr);
    EXPECT_EQ (why, "neither its name nor its bytes name a format that is read");

    const auto fifo = file ("pipe.wav");
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does so here. A reader that opened it before looking at the type of the file could hang this
    // test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (open (fifo, &why), nullptr);
    EXPECT_EQ (why, "not a regular file");
}

//==============================================================================
TEST_F (SafeAudioFileTest, TheKindComesFromTheNameAndTheFirstBytes)
{
    // The size is given apart from the bytes because several rows contain NULs, at which a C
    // string would end. It also allows for a row that is too short to hold a whole signature.
    struct Row { const char* bytes; std::size_t size; AudioFileKind kind; };
    const Row rows[] = {
        { "RIFF\0\0\0\0WAVE", 12, AudioFileKind::wav },     { "RF64\xff\xff\xff\xffWAVE", 12, AudioFileKind::wav },
        { "RIFF\0\0\0\0AVI ", 12, AudioFileKind::unknown }, { "FORM\0\0\0\0AIFC", 12, AudioFileKind::aiff },
        { "fLaC", 4, AudioFileKind::flac },                 { "OggS", 4, AudioFileKind::oggVorbis },
        { "ID3\x04", 4, AudioFileKind::mp3 },               { "\xff\xfb\x90\x64", 4, AudioFileKind::mp3 },
        { "\xff\xf1\x50\x80", 4, AudioFileKind::unknown },  // AAC's frame header (no layer)
        { "\xff\xfb\xf0\x64", 4, AudioFileKind::unknown },  // an invalid bit rate
        { "no sound", 8, AudioFileKind::unknown },          { "RIF", 3, AudioFileKind::unknown },
    };

    for (const auto& row : rows)
        EXPECT_EQ (audioFileKindOfBytes (row.bytes, row.size), row.kind) << row.bytes;

    // These paths need not exist: the kind comes from the extension alone, in upper, lower or
    // mixed case.
    EXPECT_EQ (audioFileKindOfName (juce::File ("/a/B.WAV")), AudioFileKind::wav);
    EXPECT_EQ (audioFileKindOfName (juce::File ("/a/b.aif")), AudioFileKind::aiff);
    EXPECT_EQ (audioFileKindOfName (juce::File ("/a/b.Mp3")), AudioFileKind::mp3);
    EXPECT_EQ (audioFileKindOfName (juce::File ("/a/b.wma")), AudioFileKind::unknown);
}

TEST_F (SafeAudioFileTest, FilesAreReadAsWhatTheirBytesAreWhateverTheirName)
{
    const auto tone = test::sineWave (1000.0, 44100.0, 4410, 0.5f);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    // Each name is wrong for its content or has no extension at all, so a reader that trusted the
    // name would pick the wrong decoder.
    ASSERT_TRUE (test::writeAudioFile (wav, file ("wav.mp3"), { tone }, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (flac, file ("flac.wav"), { tone }, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (aiff, file ("aiff"), { tone }, 44100.0, 24));

    for (const auto& [name, kind] : { std::pair { "wav.mp3", AudioFileKind::wav }, { "flac.wav", AudioFileKind::flac },
                                      { "aiff", AudioFileKind::aiff } })
    {
        auto reader = open (file (name));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->kind(), kind) << name;
        EXPECT_EQ (reader->lengthInSamples, 4410) << name;
        EXPECT_FALSE (reader->isTruncated()) << name;
        const auto samples = readAll (*reader);
        ASSERT_EQ (samples.size(), 4410u) << name;
        // 1000 Hz at 44.1 kHz has a period of 44.1 frames, so frame 11 lies a quarter of a period
        // in. A value that matches there shows that the sound was decoded, which the length alone
        // would not.
        EXPECT_NEAR (samples[11], tone[11], 1.0e-3f) << name;
    }
}

TEST_F (SafeAudioFileTest, MetadataAroundTheSoundIsLeftUnreadAndTheSoundReadsTheSame)
{
    // An empty axml text, a LIST/INFO, a labelled cue list, well-formed iXML padded with
    // NULs and an odd-sized chunk that ends the file without its pad byte.
    auto w = test::wavStart (1, 1, 44100, 16);
    w.tag ("axml").le32 (0);
    // The sizes are written as sums of their parts: 4 for the list type, 8 for the inner chunk's
    // header and 6 for its text with the NULs. They must be exact, as a list that runs past its
    // end is refused.
    w.tag ("LIST").le32 (4 + 8 + 6).tag ("INFO").tag ("INAM").le32 (6).raw ("Kick\0\0", 6);
    w.tag ("data").le32 (200).tone16 (100);
    w.tag ("LIST").le32 (4 + 8 + 8).tag ("adtl").tag ("labl").le32 (8).le32 (1).raw ("hit", 4);
    // The tag is 9 characters, so three NULs fill the 12 bytes. Such padding must pass the check
    // for UTF-8 that refuses other metadata texts.
    w.tag ("iXML").le32 (12).text ("<BWFXML/>").fill (3, 0);
    w.tag ("junk").le32 (3).text ("abc");
    test::finishRiff (w);
    auto reader = open (w.writeTo (file ("meta.wav")));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
    // The metadata was checked but is not handed on, so the reader's map stays empty even though
    // the file has a name, a label and iXML.
    EXPECT_EQ (reader->metadataValues.size(), 0);
    const auto samples = readAll (*reader);
    ASSERT_EQ (samples.size(), 100u);
    EXPECT_NEAR (samples[25], 0.5f, 1.0e-3f);   // a quarter of the 100-frame period
}

//==============================================================================
TEST_F (SafeAudioFileTest, AFileHoldingLessThanItsHeaderNamesIsReadAsFarAsItGoes)
{
    {
        auto reader = open (test::writeHugeClaimWav (file ("huge.wav")));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->claimedFrames(), 92000000);
        EXPECT_EQ (reader->lengthInSamples, 8);
        EXPECT_TRUE (reader->isTruncated());
    }
    {
        auto reader = open (test::writeCutWav (file ("cut.wav")));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->claimedFrames(), 63000);
        EXPECT_EQ (reader->lengthInSamples, test::cutWavFrames);
        const auto samples = readAll (*reader);
        // The tone has a period of 100 frames and an amplitude of 0.5, so the value of the last
        // frame can be worked out. A match shows that the final readable frame is sound and not
        // filled-in silence.
        EXPECT_NEAR (samples.back(), 0.5f * (float) std::sin (2.0 * 3.141592653589793 * (test::cutWavFrames - 1) / 100.0), 1.0e-3f);
    }

    // A streaming writer's data size, and a cut AIFF.
    auto w = test::wavStart (1, 1, 44100, 16);
    // The data size is close to 2^32 while only 300 frames follow. The length has to come from the
    // bytes present, and the file still counts as truncated.
    w.tag ("data").le32 (0xfffffff0u).tone16 (300);
    test::finishRiff (w);
    auto streamed = open (w.writeTo (file ("streamed.wav")));
    ASSERT_NE (streamed, nullptr);
    EXPECT_EQ (streamed->lengthInSamples, 300);
    EXPECT_TRUE (streamed->isTruncated());

    ByteWriter a;
    a.tag ("FORM").be32 (0x7fff0000).tag ("AIFF").tag ("COMM").be32 (18).be16 (1).be32 (50000).be16 (16)
        .be16 (0x400e).be32 (0xac440000).be32 (0)
        .tag ("SSND").be32 (8 + 100000).be32 (0).be32 (0).fill (600, 0x11);
    auto aiff = open (a.writeTo (file ("cut.aiff")));
    ASSERT_NE (aiff, nullptr);
    EXPECT_DOUBLE_EQ (aiff->sampleRate, 44100.0);
    EXPECT_EQ (aiff->claimedFrames(), 50000);
    EXPECT_EQ (aiff->lengthInSamples, 300);
    EXPECT_EQ (readAll (*aiff).size(), 300u);
}

TEST_F (SafeAudioFileTest, ReadingStopsAtTheFirstReadTheFileCannotFill)
{
    // The file is cut after it was opened: what is gone reads as silence and is never
    // offered again.
    const auto f = test::toneWav (10000).writeTo (file ("shrinks.wav"));
    auto reader = open (f);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 10000);
    // 44 bytes of header and 3000 mono frames of 2 bytes remain. The reader was opened while all
    // 10000 were there, so its length is now out of date.
    ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), 44 + 2 * 3000), 0);

    // Filled with 1 beforehand, so that the zeros checked at the end must have been written by the
    // read and are not just what the buffer started with.
    std::vector<float> left (10000, 1.0f);
    float* channels[] = { left.data() };
    // The read succeeds even though the file cannot fill it. The loss shows only in readableFrames
    // and lengthInSamples, which is why callers have to look at those after each read.
    EXPECT_TRUE (reader->read (channels, 1, 0, 10000));
    EXPECT_EQ (reader->readableFrames(), 3000);
    EXPECT_EQ (reader->lengthInSamples, 3000);
    // Frame 2525 is 25 frames into a period of 100, at the crest of the tone, and lies before the
    // cut at 3000.
    EXPECT_NEAR (left[2525], 0.5f, 1.0e-3f);
    for (int i = 3000; i < 10000; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;
}

TEST_F (SafeAudioFileTest, ACompressedStreamIsBoundedByWhatItsBytesCanCode)
{
    const auto tone = test::sineWave (1000.0, 44100.0, 4410, 0.5f);
    juce::FlacAudioFormat flac;
    const auto f = file ("claims.flac");
    ASSERT_TRUE (test::writeAudioFile (flac, f, { tone }, 44100.0, 16));

    // STREAMINFO's 36-bit total of samples, set to its largest.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    ASSERT_EQ (std::memcmp (b, "fLaC", 4), 0);
    // STREAMINFO begins at byte 8, and its total starts in the lower half of its byte 13, hence
    // byte 21 of the file. The upper half belongs to the sample width, so it is kept with an OR;
    // the four bytes that follow are wholly part of the total.
    b[21] |= 0x0f;
    b[22] = b[23] = b[24] = b[25] = 0xff;
    ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));

    auto reader = open (f);
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->claimedFrames(), (juce::int64) 1000000000);
    // The claim is now 2^36 - 1 frames. The length may be at most 4096 frames for each byte of the
    // file, so a file of 10000 bytes could offer no more than 40960000.
    EXPECT_LE (reader->lengthInSamples, f.getSize() * 4096);
    EXPECT_TRUE (reader->isTruncated());
}

/** Reads as the pads and the player do: 65536 frames at a time, up to the first read
    after which fewer frames are readable; the frames read. */
static std::vector<float> readInChunks (CheckedAudioReader& reader)
{
    std::vector<float> left;
    juce::int64 done = 0;
    while (done < reader.lengthInSamples)
    {
        // The length is looked up again on every turn, since a read may have lowered it. 70000
        // frames are read as 65536 and then 4464.
        const auto chunk = (int) std::min<juce::int64> (65536, reader.lengthInSamples - done);
        left.resize ((size_t) (done + chunk));
        // The pointer is taken after the resize, which may have moved the buffer.
        float* channels[] = { left.data() + done };
        if (! reader.read (channels, 1, done, chunk))
            break;
        // If the first read of 65536 leaves only 4096 frames readable, `done` becomes 4096, which
        // is less than the buffer holds, and the loop ends.
        done = std::min (done + chunk, reader.readableFrames());
        if (done < (juce::int64) left.size())
            break;
    }
    // Drops the part of the last chunk that lies past the readable frames, or the whole chunk if
    // its read failed.
    left.resize ((size_t) done);
    return left;
}

TEST_F (SafeAudioFileTest, ACompressedFileCutShortEndsWhereItsDecoderFoundTheEndOfTheFile)
{
    // A FLAC file of 4.5 s cut at half its bytes: about 2.3 s of sound, then the end.
    juce::FlacAudioFormat flac;
    const auto cut = file ("cut.flac");
    ASSERT_TRUE (test::writeAudioFile (flac, cut, { test::sineWave (1000.0, 44100.0, 200000, 0.5f) }, 44100.0, 16));
    // Half the bytes hold roughly half the 200000 frames, but not exactly, because the compressed
    // blocks differ in size. That is why the checks below allow 80000 to 120000 frames.
    ASSERT_EQ (::truncate (cut.getFullPathName().toRawUTF8(), cut.getSize() / 2), 0);

    auto reader = open (cut);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->claimedFrames(), 200000);
    const auto left = readInChunks (*reader);
    EXPECT_GT (left.size(), 80000u);
    EXPECT_LT (left.size(), 120000u);
    EXPECT_EQ ((juce::int64) left.size(), reader->readableFrames());
    EXPECT_NE (left.back(), 0.0f) << "the framework's silence is left out";
    EXPECT_TRUE (reader->isTruncated());

    // 4410 frames under a header claiming 2^36: the frames there are, not 2^36.
    const auto claims = test::writeClaimingFlac (file ("claims.flac"), 4410, 44100.0);
    reader = open (claims);
    ASSERT_NE (reader, nullptr);
    const auto few = readInChunks (*reader);
    // A few frames may be lost at the end, so the count has a lower bound near 4410; it may never
    // exceed the frames that were written.
    EXPECT_GT (few.size(), 4300u);
    EXPECT_LE (few.size(), 4410u);
    EXPECT_TRUE (reader->isTruncated());
}

TEST_F (SafeAudioFileTest, ACompleteCompressedFileEndingInSilenceKeepsItsSilence)
{
    auto tone = test::sineWave (1000.0, 44100.0, 100000, 0.5f);
    // 70000 silent frames end the file, more than one read of 65536. At least one read therefore
    // begins in silence, which must not be mistaken for the end of a cut stream.
    std::fill (tone.begin() + 30000, tone.end(), 0.0f);
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat vorbis;
    const auto flacFile = file ("quiet.flac"), vorbisFile = file ("quiet.ogg");
    ASSERT_TRUE (test::writeAudioFile (flac, flacFile, { tone }, 44100.0, 16));
    ASSERT_TRUE (test::writeAudioFile (vorbis, vorbisFile, { tone }, 44100.0, 16));

    for (const auto& f : { flacFile, vorbisFile })
    {
        auto reader = open (f);
        ASSERT_NE (reader, nullptr) << f.getFileName();
        // Taken before reading, so that the frames read are compared with what the header said at
        // the start.
        const auto claimed = reader->claimedFrames();
        EXPECT_GE (claimed, 100000) << f.getFileName();
        EXPECT_EQ ((juce::int64) readInChunks (*reader).size(), claimed) << f.getFileName();
        EXPECT_FALSE (reader->isTruncated()) << f.getFileName();
    }
}

// Fourteen bytes beginning as an MPEG audio frame made the framework's MP3 reader write
// past its arrays: MPEG audio is read by libmpg123, and those bytes give no sound.
TEST_F (SafeAudioFileTest, MpegAudioIsDecodedByLibmpg123AndADamagedFrameGivesNoSound)
{
    ByteWriter w;
    w.raw ("\xff\xf3\x14\x7c\0\0\0\0\0\0\0\0\xff\xaa", 14);
    for (const auto* name : { "frame.mp3", "frame.txt" })
    {
        const auto f = w.writeTo (file (name));
        EXPECT_EQ (audioFileKindOfBytes ("\xff\xf3\x14\x7c", 4), AudioFileKind::mp3);
        // Both outcomes are allowed, a refusal or a reader, as long as what is read is finite. The
        // name frame.txt shows that the bytes alone lead to the same decoder.
        if (auto reader = open (f))
        {
            EXPECT_EQ (reader->getFormatName(), "MPEG audio file") << name;
            for (float v : readAll (*reader))
                ASSERT_TRUE (std::isfinite (v)) << name;
        }
    }

    auto tone = open (test::padTestData().getChildFile ("tone-1k-44k1.mp3"));
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (tone->getFormatName(), "MPEG audio file");
    EXPECT_EQ (tone->kind(), AudioFileKind::mp3);
    EXPECT_EQ (tone->lengthInSamples, 22050) << "the encoder's delay and padding are left out";
    const auto left = readAll (*tone);
    float peak = 0.0f;
    // The first 2000 and last 2050 frames are left out, so that the edges of the encoded tone do
    // not affect the peak.
    for (int i = 2000; i < 20000; ++i)
        peak = std::max (peak, std::abs (left[(size_t) i]));
    EXPECT_NEAR (peak, 0.5f, 0.05f);
}

TEST_F (SafeAudioFileTest, SamplesThatAreNotFiniteReadAsSilenceAndTheRestAsTheyAre)
{
    auto reader = open (test::writeNanFloatWav (file ("nan.wav")));
    ASSERT_NE (reader, nullptr);
    std::vector<float> left (1000), right (1000);
    float* channels[] = { left.data(), right.data() };
    ASSERT_TRUE (reader->read (channels, 2, 0, 1000));

    for (int i = 0; i < 1000; ++i)
    {
        // Only the samples that are not finite, frames 100 to 109 of the left channel, become 0.
        // The right channel keeps 0.25 in those same frames, so the repair works on single samples
        // and not on whole frames.
        ASSERT_EQ (left[(size_t) i], i >= 100 && i < 110 ? 0.0f : 0.25f) << i;
        ASSERT_EQ (right[(size_t) i], 0.25f) << i;
    }
}

TEST_F (SafeAudioFileTest, AnRf64FileReadsItsDataSizeFromTheDs64Chunk)
{
    // Its RIFF size in the ds64 chunk as writers leave it: none, the file's, and one that
    // cannot be (a streaming writer's -1, or just short of 2^64), which bounds nothing.
    const std::uint64_t riffSizes[] = { 0, 472, ~(std::uint64_t) 0, ~(std::uint64_t) 0 - 3, ~(std::uint64_t) 0 - 7 };

    for (const auto riffSize : riffSizes)
    {
        ByteWriter w;
        w.tag ("RF64").le32 (0xffffffff).tag ("WAVE");
        // The 28 bytes are three 64-bit numbers, each written low half first (the RIFF size, 400
        // bytes of data and 200 frames), and an empty table's 32-bit length. The data chunk's own
        // size of 0xffffffff refers the reader to this 400.
        w.tag ("ds64").le32 (28).le32 ((std::uint32_t) riffSize).le32 ((std::uint32_t) (riffSize >> 32))
            .le32 (400).le32 (0).le32 (200).le32 (0).le32 (0);
        w.tag ("fmt ").le32 (16).le16 (1).le16 (1).le32 (44100).le32 (88200).le16 (2).le16 (16);
        w.tag ("data").le32 (0xffffffff).tone16 (200);
        ASSERT_EQ (w.size(), 480u);
        auto reader = open (w.writeTo (file ("big.wav")));
        ASSERT_NE (reader, nullptr) << riffSize;
        EXPECT_EQ (reader->lengthInSamples, 200) << riffSize;
        EXPECT_FALSE (reader->isTruncated());
        EXPECT_NEAR (readAll (*reader)[25], 0.5f, 1.0e-3f);
    }
}

/** An 8-bit mono AIFF of `frames` frames in a sparse file, silent but for ten frames at
    half scale from `soundAt` on; its FORM size as given. */
juce::File writeSparseAiff (const juce::File& f, std::uint32_t frames, std::uint32_t formSize, std::uint32_t soundAt)
{
    ByteWriter w;
    w.tag ("FORM").be32 (formSize).tag ("AIFF");
    w.tag ("COMM").be32 (18).be16 (1).be32 (frames).be16 (8).be16 (0x400e).be32 (0xac440000).be32 (0);
    // The size field has 32 bits and includes 8 bytes of offset and block size, so `frames` can be
    // at most 0xfffffff7 before the sum wraps.
    w.tag ("SSND").be32 (8 + frames).be32 (0).be32 (0);
    const auto dataStart = (off_t) w.size();
    w.writeTo (f);

    const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    const std::uint8_t half[10] = { 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40 };
    // Extending the file leaves a hole that reads as zeros and takes up next to no disk space, so
    // gigabytes of silence cost little. Only the ten bytes of 0x40 are written there, each 64 /
    // 128 = 0.5.
    const bool written = fd >= 0 && ::ftruncate (fd, dataStart + (off_t) frames) == 0
                         && ::pwrite (fd, half, sizeof (half), dataStart + (off_t) soundAt) == (ssize_t) sizeof (half);
    if (fd >= 0)
        ::close (fd);
    // An empty File stands for failure, for instance on a file system that does not allow files
    // this large; the caller checks for it before opening.
    return written ? f : juce::File();
}

// `frames` is also the size of the samples in bytes, as the file is mono with 8 bits.
struct LongAiffRow
{
    const char* what;
    std::uint32_t frames, formSize;
};

TEST_F (SafeAudioFileTest, ALongAiffIsReadToTheLastFrameItsChunkSizesAllow)
{
    const LongAiffRow rows[] = {
        // 2^31 frames or more: the framework's reader takes the count for a signed number.
        { "2^31 + 1000 frames (2 GiB)", 0x80000000u + 1000, 4 + 8 + 18 + 16 + 0x80000000u + 1000 },
        // The sound data chunk's size field all but full (a FORM size that cannot say it).
        { "0xfffffff0 bytes of samples (4 GiB)", 0xfffffff0u, 0xffffffffu },
    };

    for (const auto& row : rows)
    {
        const auto f = writeSparseAiff (file ("long.aiff"), row.frames, row.formSize, row.frames - 500);
        ASSERT_NE (f, juce::File()) << row.what;

        juce::String why;
        auto reader = open (f, &why);
        ASSERT_NE (reader, nullptr) << row.what << ": " << why;
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) row.frames) << row.what;
        EXPECT_EQ (reader->claimedFrames(), (juce::int64) row.frames) << row.what;
        EXPECT_EQ (reader->readableFrames(), (juce::int64) row.frames) << row.what;
        EXPECT_FALSE (reader->isTruncated()) << row.what;

        // Only 12 frames are read, from the far end: all 2^31 of them as floats would take 8 GiB
        // for each channel.
        std::vector<float> left (12, 1.0f), right (12, 1.0f);
        float* channels[] = { left.data(), right.data() };
        // The sound starts 500 frames before the end and the read one frame earlier, so one silent
        // frame, the ten at half scale and one more silent frame are expected. An offset wrong by
        // a single frame would show.
        ASSERT_TRUE (reader->read (channels, 2, (juce::int64) row.frames - 501, 12)) << row.what;
        EXPECT_EQ (left, (std::vector<float> { 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f })) << row.what;
        // The reader lets go of the file before it is deleted, and the next row uses the same name
        // again.
        reader.reset();
        ASSERT_TRUE (f.deleteFile());
    }
}

//==============================================================================
struct ReasonRow
{
    const char* whyNot;
    const char* english;
    const char* indonesian;
};

// A refused file is named with what the user can do about it, in one sentence, in both
// languages; a refusal the user can do nothing with names the file alone.
TEST (RefusedAudioFileText, SaysWhyInOneSentenceInEitherLanguage)
{
    // Three groups: reasons the user can act on are shown in full, damaged chunks all become one
    // sentence about the header, and the rest, an empty reason included, leave just the file's
    // name.
    const ReasonRow rows[] = {
        { "64-bit float samples are not supported: save it as 32-bit float or 24-bit.",
          "Cannot read \"a.wav\". 64-bit float samples are not supported: save it as 32-bit float or 24-bit.",
          "Tidak dapat membaca \"a.wav\". Sampel float 64-bit tidak didukung: simpan sebagai float 32-bit atau 24-bit." },
        { "It has more than 64 channels.", "Cannot read \"a.wav\". It has more than 64 channels.",
          "Tidak dapat membaca \"a.wav\". File ini memiliki lebih dari 64 channel." },
        { "mu-law and A-law are not supported.", "Cannot read \"a.wav\". mu-law and A-law are not supported.",
          "Tidak dapat membaca \"a.wav\". mu-law dan A-law tidak didukung." },
        { "a chunk runs past the end of the file", "Cannot read \"a.wav\". Its header is damaged.",
          "Tidak dapat membaca \"a.wav\". Header-nya rusak." },
        { "a damaged ds64 chunk", "Cannot read \"a.wav\". Its header is damaged.", "Tidak dapat membaca \"a.wav\". Header-nya rusak." },
        { "its decoder finds no sound in it", "Cannot read \"a.wav\".", "Tidak dapat membaca \"a.wav\"." },
        { "", "Cannot read \"a.wav\".", "Tidak dapat membaca \"a.wav\"." },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (unreadableAudioFileText ("a.wav", row.whyNot), row.english) << row.whyNot;
        // uiLanguage is shared state: 1 selects Indonesian and 0 English. It is set back in every
        // turn, as the next row and the test below expect English; the checks are EXPECT and not
        // ASSERT, so a failure does not skip that.
        uiLanguage.store (1);
        EXPECT_EQ (unreadableAudioFileText ("a.wav", row.whyNot), row.indonesian) << row.whyNot;
        uiLanguage.store (0);
    }
}

TEST_F (SafeAudioFileTest, AFileOfMuLawSamplesIsRefusedWithItsReason)
{
    const auto f = file ("mulaw.wav");
    // Format 7 is mu-law. This follows one reason all the way, from the refusal on opening to the
    // sentence for the user, so the two cannot drift apart in their wording.
    auto w = test::wavStart (7, 1, 8000, 8);
    w.tag ("data").le32 (16).fill (16, 0);
    test::finishRiff (w);
    w.writeTo (f);

    juce::String why;
    EXPECT_EQ (open (f, &why), nullptr);
    EXPECT_EQ (unreadableAudioFileText (f.getFileName(), why), "Cannot read \"mulaw.wav\". mu-law and A-law are not supported.");
}

} // namespace
