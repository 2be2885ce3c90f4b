/*
 * Checks how a device name is packed into sixteen numbers and read back, and how a SinkTap
 * attaches to shared devices. The name tests build the numbers with nameChunkValue, or byte by
 * byte, and read them with nameFromChunkValues, covering length limits, bad values and ill-formed
 * UTF-8. The tap tests call initSinkTap first, as it makes the ring, then attach by name against
 * FakeSinkDevices. They follow ownership through the use counts of the fake devices.
 */
#include "hardware/DeviceNameChunks.h"
#include "hardware/SinkTap.h"

#include "FakeSinkDevices.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

using namespace ondrel;
using namespace ondrel::test;

namespace
{
    std::array<double, 16> chunksOf (const juce::String& name)
    {
        std::array<double, 16> values {};
        for (int k = 0; k < 16; ++k)
            values[(size_t) k] = nameChunkValue (name, k);
        return values;
    }

    // The temporary array lives until the full expression ends, so the pointer from data() stays
    // valid for the whole call.
    juce::String roundTrip (const juce::String& name)
    {
        return nameFromChunkValues (chunksOf (name).data());
    }

    // The bytes are decoded as UTF-8, so "\xc3\xa9" adds one character that takes two bytes, not
    // two characters.
    juce::String repeated (const char* utf8, int times)
    {
        juce::String s;
        for (int i = 0; i < times; ++i)
            s += juce::String::fromUTF8 (utf8);
        return s;
    }

    // Six bytes little-endian as one chunk value.
    double chunkOfBytes (std::initializer_list<unsigned> bytes)
    {
        double v = 0.0, scale = 1.0;
        for (auto b : bytes)
        {
            v += b * scale;
            scale *= 256.0;
        }
        return v;
    }
}

//==============================================================================
TEST (DeviceNameChunks, PacksSixBytesLittleEndianPerChunk)
{
    // 'A' is 65 and 'B' is 66, so the first byte is the lowest: 65 + 66 * 256 = 16961.
    EXPECT_EQ (nameChunkValue ("AB", 0), 16961.0);

    for (int k = 1; k < 16; ++k)
        EXPECT_EQ (nameChunkValue ("AB", k), 0.0) << k;

    // Seven bytes: the first six fill chunk 0 and 'G' becomes the lowest byte of chunk 1.
    EXPECT_EQ (nameChunkValue ("ABCDEFG", 0), chunkOfBytes ({ 'A', 'B', 'C', 'D', 'E', 'F' }));
    EXPECT_EQ (nameChunkValue ("ABCDEFG", 1), (double) 'G');
    // Indexes outside 0 to 15 give zero, the same value as a chunk past the end of the name.
    EXPECT_EQ (nameChunkValue ("AB", -1), 0.0);
    EXPECT_EQ (nameChunkValue ("AB", 16), 0.0);
    EXPECT_EQ (nameChunkValue ({}, 0), 0.0);

    // Six high bytes stay below 2^48, a whole number a double holds exactly.
    const auto v = nameChunkValue (repeated ("\xf4\x8f\xbf\xbf", 6), 0);
    // The chunk holds f4 8f bf bf f4 8f, one character and half of the next, so a chunk border may
    // fall inside a character.
    EXPECT_LT (v, DeviceNameChunks::chunkLimit);
    EXPECT_EQ (v, std::floor (v));
}

struct NameLengthRow
{
    const char* what;
    juce::String name;
    // What must survive packing; it equals the name when that has at most 95 bytes.
    juce::String expected;
};

class DeviceNameLength : public ::testing::TestWithParam<NameLengthRow>
{
};

TEST_P (DeviceNameLength, RoundTripsCutAtACharacterBoundaryBelow96Bytes)
{
    const auto& row = GetParam();
    const auto back = roundTrip (row.name);
    EXPECT_EQ (back, row.expected) << row.what;
    // Sixteen chunks of six bytes make 96, and one is kept for the closing zero, which leaves 95
    // for the text.
    EXPECT_LE (back.getNumBytesAsUTF8(), 95u);
    EXPECT_TRUE (row.name.startsWith (back));
}

// The cut drops a whole character when the next one would pass 95 bytes: 47 * 2 = 94, 31 * 3 = 93
// and 23 * 4 = 92 bytes fit, while one more character would reach 96 in each case. "Lautsprecher "
// has 13 bytes, so seven of them take 91 and "Laut" fills the last four.
INSTANTIATE_TEST_SUITE_P (Rows, DeviceNameLength, ::testing::Values (
    NameLengthRow { "short", "CABLE Input (VB-Audio)", "CABLE Input (VB-Audio)" },
    NameLengthRow { "95 bytes", repeated ("a", 95), repeated ("a", 95) },
    NameLengthRow { "96 bytes lose the last character", repeated ("a", 96), repeated ("a", 95) },
    NameLengthRow { "96 bytes of two-byte characters", repeated ("\xc3\xa9", 48), repeated ("\xc3\xa9", 47) },
    NameLengthRow { "100 bytes of two-byte characters", repeated ("\xc3\xa9", 50), repeated ("\xc3\xa9", 47) },
    NameLengthRow { "100 bytes of three-byte characters", repeated ("\xe2\x82\xac", 33) + "a", repeated ("\xe2\x82\xac", 31) },
    NameLengthRow { "100 bytes of four-byte characters", repeated ("\xf0\x9f\x8e\xa7", 25), repeated ("\xf0\x9f\x8e\xa7", 23) },
    NameLengthRow { "95 bytes ending in a two-byte character", repeated ("a", 93) + "\xc3\xa9", repeated ("a", 93) + "\xc3\xa9" },
    NameLengthRow { "a long text", repeated ("Lautsprecher ", 400), repeated ("Lautsprecher ", 7) + "Laut" }));

struct BadChunkRow
{
    const char* what;
    double value;
};

class DeviceNameBadChunk : public ::testing::TestWithParam<BadChunkRow>
{
};

TEST_P (DeviceNameBadChunk, EndsTheNameAtThatChunk)
{
    // Eighteen letters fill chunks 0 to 2. Chunk 2 stays valid, so the test also shows that
    // reading does not resume after the bad chunk.
    auto values = chunksOf ("ABCDEFGHIJKLMNOPQR");
    values[1] = GetParam().value;
    EXPECT_EQ (nameFromChunkValues (values.data()), "ABCDEF") << GetParam().what;

    values[0] = GetParam().value;
    EXPECT_EQ (nameFromChunkValues (values.data()), "") << GetParam().what;
}

// 2^48 is one more than the largest value six bytes can give. Zero is a legal chunk, but its first
// byte already ends the name.
INSTANTIATE_TEST_SUITE_P (Rows, DeviceNameBadChunk, ::testing::Values (
    BadChunkRow { "NaN", std::numeric_limits<double>::quiet_NaN() },
    BadChunkRow { "negative", -1.0 },
    BadChunkRow { "minus infinity", -std::numeric_limits<double>::infinity() },
    BadChunkRow { "plus infinity", std::numeric_limits<double>::infinity() },
    BadChunkRow { "2^48", 281474976710656.0 },
    BadChunkRow { "far too large", 1e300 },
    BadChunkRow { "not whole", 1.5 },
    BadChunkRow { "zero", 0.0 }));

TEST (DeviceNameChunks, ReadsBackToTheFirstZeroByte)
{
    std::array<double, 16> values {};
    EXPECT_EQ (nameFromChunkValues (values.data()), "");
    // A null pointer is accepted and reads as an empty name.
    EXPECT_EQ (nameFromChunkValues (nullptr), "");

    // The zero after 'A' ends the name in mid-chunk, so neither 'B' nor the 'C' of the next chunk
    // is read.
    values[0] = chunkOfBytes ({ 'A', 0, 'B' });
    values[1] = chunkOfBytes ({ 'C' });
    EXPECT_EQ (nameFromChunkValues (values.data()), "A");

    // All 96 bytes set: the text ends after the last chunk anyway.
    values.fill (chunkOfBytes ({ 'z', 'z', 'z', 'z', 'z', 'z' }));
    // The reader accepts 96 bytes although the packing side stops at 95; it must not look for a
    // zero beyond the array.
    EXPECT_EQ (nameFromChunkValues (values.data()), repeated ("z", 96));
}

TEST (DeviceNameChunks, IllFormedUtf8GivesTheEmptyName)
{
    // Bytes not listed stay zero and end the text. The valid 'A' in front is dropped too: one bad
    // sequence empties the whole name.
    const std::initializer_list<unsigned> bad[] = {
        { 'A', 0xFF },                // never a UTF-8 byte
        { 'A', 0x80, 'B' },           // a lone continuation byte
        { 'A', 0xE2, 0x82 },          // a character cut short by the end
        { 0xC0, 0xAF },               // an overlong form
        { 0xED, 0xA0, 0x80 },         // a surrogate
    };

    for (const auto& bytes : bad)
    {
        std::array<double, 16> values {};
        values[0] = chunkOfBytes (bytes);
        EXPECT_EQ (nameFromChunkValues (values.data()), "");
    }

    // The counterpart: a complete two-byte character after 'A' is kept.
    std::array<double, 16> good {};
    good[0] = chunkOfBytes ({ 'A', 0xC3, 0xA9 });
    EXPECT_EQ (nameFromChunkValues (good.data()), juce::String::fromUTF8 ("A\xc3\xa9"));
}

//==============================================================================
TEST (SinkTap, InitMakesADetachedTapWithASilentRingAndDestroyFreesIt)
{
    SinkTap tap;
    EXPECT_EQ (tap.ring, nullptr);
    initSinkTap (tap);
    ASSERT_NE (tap.ring, nullptr);
    EXPECT_EQ (tap.ring->writeCount.load(), 0u);
    EXPECT_EQ (tap.ring->writerRate.load(), 48000.0);
    EXPECT_EQ (tap.device, nullptr);
    EXPECT_TRUE (tap.deviceName.isEmpty());

    destroySinkTap (tap);
    EXPECT_EQ (tap.ring, nullptr);
    destroySinkTap (tap);   // a second time does nothing
}

TEST (SinkTap, WithoutSharedDevicesOnlyTheEmptyNameAttaches)
{
    // The attacher is reached through a reference shared beyond this test, so it is cleared here
    // rather than assumed to be empty.
    CableOut::deviceAttacher() = nullptr;
    SinkTap tap;
    initSinkTap (tap);

    // The empty name asks for no device, so it succeeds even when no device can be found.
    EXPECT_TRUE (attachSinkToDevice (tap, {}));
    EXPECT_FALSE (attachSinkToDevice (tap, "CABLE Input"));
    EXPECT_EQ (tap.device, nullptr);
    EXPECT_TRUE (tap.deviceName.isEmpty());
    EXPECT_FALSE (isSinkOpen (tap));
}

TEST (SinkTap, AttachesToTheNamedDeviceAndLeavesThePreviousOne)
{
    // Declared before the tap, so the fakes are destroyed after it and still exist when the tap
    // detaches.
    FakeSinkDevices fakes;
    auto first = fakes.add ("First", true);
    auto closed = fakes.add ("Closed", false);
    SinkTap tap;
    initSinkTap (tap);
    auto* ring = tap.ring.get();

    EXPECT_TRUE (attachSinkToDevice (tap, "First"));
    EXPECT_EQ (tap.device, first.get());
    EXPECT_EQ (tap.deviceName, "First");
    EXPECT_TRUE (isSinkOpen (tap));
    EXPECT_EQ (first->taps, std::vector<SinkTap*> { &tap });

    // A device that does not run: attached, but not open.
    EXPECT_FALSE (attachSinkToDevice (tap, "Closed"));
    // The tap has left the first device although the new one is not open. The false result means
    // "not open", not "not attached".
    EXPECT_TRUE (first->taps.empty());
    EXPECT_EQ (first.use_count(), 2);   // the registry of fakes and this test only
    EXPECT_EQ (tap.device, closed.get());
    EXPECT_FALSE (isSinkOpen (tap));

    // A name no device has: detached.
    EXPECT_FALSE (attachSinkToDevice (tap, "Missing"));
    EXPECT_TRUE (closed->taps.empty());
    EXPECT_EQ (tap.device, nullptr);
    EXPECT_TRUE (tap.deviceName.isEmpty());

    EXPECT_TRUE (attachSinkToDevice (tap, "First"));
    // Detaching by the empty name returns true, while the unknown name above detached the tap and
    // returned false.
    EXPECT_TRUE (attachSinkToDevice (tap, {}));
    EXPECT_TRUE (first->taps.empty());
    EXPECT_EQ (tap.device, nullptr);

    EXPECT_EQ (tap.ring.get(), ring) << "attaching never replaces the ring";
    // The empty name is missing from this log: it is handled without asking the attacher.
    EXPECT_EQ (fakes.attaches, (std::vector<juce::String> { "First", "Closed", "Missing", "First" }));
}

TEST (SinkTap, DestroyingAnAttachedTapDetachesIt)
{
    FakeSinkDevices fakes;
    auto device = fakes.add ("Out", true);

    {
        SinkTap tap;
        initSinkTap (tap);
        ASSERT_TRUE (attachSinkToDevice (tap, "Out"));
        // The three owners are the registry of fakes, this test's pointer and the tap.
        EXPECT_EQ (device.use_count(), 3);
    }

    // No destroySinkTap call was made; leaving the scope was enough to take the tap off the
    // device's list and give up its share.
    EXPECT_TRUE (device->taps.empty());
    EXPECT_EQ (device.use_count(), 2);
}
