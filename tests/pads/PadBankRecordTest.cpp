/*
 * Checks how a pad bank turns its settings into a stored record and back, and how the recorder and
 * player beside it react to switching and playing. The bank tests feed fromVar with records from
 * toVar, JSON text, a plist file or hand-built objects, and compare the pads that result. fromVar
 * replaces the whole bank: what a record lacks or gives in unusable form falls back to a default.
 * The recorder is judged by its ring pointer, the player by its position and seek request.
 */
#include "core/PropertyList.h"
#include "pads/RetroPlayer.h"
#include "pads/RetroRecorder.h"
#include "pads/SamplePads.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace ondrel;

// setPadGain keeps the decibels as given and derives the linear factor from them, for example
// 10^(6/20) = 1.9952623.
TEST (SamplePads, PadGainKeepsItsDecibelsAndTellsTheBank)
{
    SamplePads pads;
    int changes = 0;
    pads.onChange = [&] { ++changes; };

    struct Row { float db; float linear; };
    // -59.9 dB would convert to about 0.001, yet 0 is wanted: the bottom of the range is full
    // silence. The decibel value still reads -59.9 and -80 afterwards.
    const Row rows[] = { { 0.0f, 1.0f }, { 6.0f, 1.9952623f }, { -20.0f, 0.1f }, { -59.9f, 0.0f }, { -80.0f, 0.0f } };
    for (const auto& row : rows)
    {
        pads.setPadGain (3, row.db);
        EXPECT_FLOAT_EQ (pads.pads[3].gainDb, row.db);
        EXPECT_NEAR (pads.pads[3].gain.load(), row.linear, 1e-6f) << row.db;
    }
    EXPECT_EQ (changes, 5);

    // Neither 16 nor -1 is a pad index, so nothing is stored and onChange is not called.
    pads.setPadGain (16, 3.0f);
    pads.setPadGain (-1, 3.0f);
    EXPECT_EQ (changes, 5);
}

TEST (SamplePads, TheBankRecordReadsBackAndDropsTheOldDefaultKeys)
{
    SamplePads pads;
    EXPECT_EQ (pads.midiPort, "*");
    for (const auto& pad : pads.pads)
        EXPECT_EQ (pad.key, 0);

    pads.midiPort = "hw:2";
    pads.midiChannel = 10;
    pads.pads[0].key = '1';
    pads.pads[7].key = 'K';
    pads.setPadGain (7, -6.0f);

    SamplePads copy;
    int changes = 0;
    copy.onChange = [&] { ++changes; };
    copy.fromVar (juce::JSON::parse (juce::JSON::toString (pads.toVar(), true)));
    EXPECT_EQ (copy.midiPort, "hw:2");
    EXPECT_EQ (copy.midiChannel, 10);
    EXPECT_EQ (copy.pads[0].key, '1');   // written with "keyV2": kept
    EXPECT_EQ (copy.pads[7].key, 'K');
    EXPECT_FLOAT_EQ (copy.pads[7].gainDb, -6.0f);
    // The note was not set above. 43 is 36 + 7, in line with the 36 that pad 0 gets below.
    EXPECT_EQ (copy.pads[7].midiNote.load(), 43);
    // Reading a record does not report a change, unlike setPadGain.
    EXPECT_EQ (changes, 0);

    // An older record without "keyV2" loses a key that equals the pad's old default.
    copy.fromVar (juce::JSON::parse ("{\"pads\": [{\"key\": 49}, {\"key\": 49}, {\"note\": 60}]}"));
    EXPECT_EQ (copy.pads[0].key, 0);
    // 49 is the character '1', the old default of pad 0 but not of pad 1, so the same value is
    // kept here.
    EXPECT_EQ (copy.pads[1].key, 49);
    EXPECT_EQ (copy.pads[2].midiNote.load(), 60);
    EXPECT_EQ (copy.pads[0].midiNote.load(), 36);
    EXPECT_EQ (copy.pads[3].midiNote.load(), -1);   // no record for it
    // The record has no port, so the "hw:2" read earlier must not survive.
    EXPECT_EQ (copy.midiPort, "*");

    // A value that is no object still clears the bank instead of leaving the previous pads in
    // place.
    copy.fromVar (juce::var ("nonsense"));
    EXPECT_EQ (copy.pads[1].key, 0);
    EXPECT_EQ (copy.midiChannel, 0);
}

TEST (SamplePads, StoredIntegersBeyondTheIntRangeReadAsTheirDefaults)
{
    // As a project's "samplePads" reads them: every integer of the bank and its pads.
    const auto file = juce::File::createTempFile (".plist");
    file.replaceWithText (juce::String ("<plist><dict><key>samplePads</key><dict><key>midiChannel</key><real>1e300</real>")
                          + "<key>pads</key><array><dict><key>note</key><real>1e300</real><key>choke</key><real>-1e300</real>"
                          + "<key>cc</key><real>nan</real><key>colour</key><integer>99999999999</integer>"
                          + "<key>key</key><real>inf</real><key>keyV2</key><true/></dict>"
                          + "<dict><key>note</key><real>61.7</real><key>cc</key><integer>7</integer></dict></array></dict></dict></plist>");
    const auto stored = readPlistFile (file);
    // The values are in memory by now, so the file can go before the checks.
    file.deleteFile();

    SamplePads pads;
    pads.fromVar (stored["samplePads"]);
    // Converting a double beyond the int range is undefined in C++, so such values have to be
    // caught before the cast. That covers 1e300, nan and inf, and 99999999999 is likewise above
    // 2147483647.
    EXPECT_EQ (pads.midiChannel, 0);
    EXPECT_EQ (pads.pads[0].midiNote.load(), 36);
    EXPECT_EQ (pads.pads[0].choke.load(), 0);
    EXPECT_EQ (pads.pads[0].cc.load(), -1);
    EXPECT_EQ (pads.pads[0].colour, -1);
    // keyV2 is set in this record, so the 0 comes from the range check and not from dropping an
    // old default key.
    EXPECT_EQ (pads.pads[0].key, 0);
    // A fraction within range is cut off, not rounded: 61.7 gives 61.
    EXPECT_EQ (pads.pads[1].midiNote.load(), 61);
    EXPECT_EQ (pads.pads[1].cc.load(), 7);

    // Saved and read again: the same bank.
    SamplePads again;
    again.fromVar (pads.toVar());
    EXPECT_EQ (juce::JSON::toString (again.toVar()), juce::JSON::toString (pads.toVar()));
}

TEST (SamplePads, AStoredPadOrMasterGainIsHeldToTheViewsRange)
{
    // A kit's "gain": 1000 played infinite samples, 60 a thousand times louder than a view
    // can set; -1e308 (-infinity as a float) played at 0 dB.
    struct Row { juce::var stored; float db; float linear; };
    // Numbers are held to -60 to 6 dB, and -60 itself gives a linear 0. NaN falls back to 0 dB,
    // and so does the text "12", which is not read as a number.
    const Row rows[] = { { 1000, 6.0f, 1.9952623f }, { 60.0, 6.0f, 1.9952623f }, { -1000.0, -60.0f, 0.0f },
                         { -1.0e308, -60.0f, 0.0f }, { 1.0e308, 6.0f, 1.9952623f }, { -1.0e-308, 0.0f, 1.0f },
                         { std::numeric_limits<double>::quiet_NaN(), 0.0f, 1.0f }, { -6.0, -6.0f, 0.5011872f },
                         { "12", 0.0f, 1.0f } };

    for (const auto& row : rows)
    {
        // DynamicObject is reference counted and the var made from it below takes ownership, so
        // nothing is deleted by hand.
        auto* pad = new juce::DynamicObject();
        pad->setProperty ("gain", row.stored);
        auto* bank = new juce::DynamicObject();
        bank->setProperty ("masterGain", row.stored);
        bank->setProperty ("pads", juce::Array<juce::var> { juce::var (pad) });
        SamplePads pads;
        pads.fromVar (juce::var (bank));
        EXPECT_FLOAT_EQ (pads.pads[0].gainDb, row.db) << row.stored.toString();
        EXPECT_NEAR (pads.pads[0].gain.load(), row.linear, 1e-6f) << row.stored.toString();
        EXPECT_FLOAT_EQ (pads.masterGainDb, row.db) << row.stored.toString();
        EXPECT_NEAR (pads.masterGain.load(), row.linear, 1e-6f) << row.stored.toString();
    }
}

TEST (RetroRecorder, SwitchingAndChangingTheSourceRebuildOnlyOnAChange)
{
    RetroRecorder recorder;
    recorder.rate = 8000.0;
    recorder.setEnabled (true);
    EXPECT_EQ (recorder.ring.load(), nullptr); // on from the start: nothing to do yet

    // Off and on again is a real change, and that builds the ring.
    recorder.setEnabled (false);
    recorder.setEnabled (true);
    auto* first = recorder.ring.load();
    ASSERT_NE (first, nullptr);

    // 0 is already the source, so the ring, and with it the recorded audio, must stay.
    recorder.setSource (0);
    EXPECT_EQ (recorder.ring.load(), first);
    recorder.setSource (5001);
    EXPECT_NE (recorder.ring.load(), first);
    EXPECT_EQ (recorder.source.load(), 5001);

    recorder.setEnabled (false);
    EXPECT_FALSE (recorder.isEnabled());
    EXPECT_EQ (recorder.ring.load(), nullptr);
}

TEST (RetroPlayer, PlayStartsAgainFromTheStartAtTheEnd)
{
    RetroPlayer player;
    // With no take loaded play does nothing.
    player.play();
    EXPECT_FALSE (player.playing.load());

    auto take = std::make_shared<RetroRecorder::Take>();
    take->buffer.setSize (2, 100);
    take->sampleRate = 48000.0;
    player.load (take);

    struct Row { int position; int expectedPosition; int expectedSeek; };
    // The take has 100 frames. From 98 on, two before the end, play goes back to 0, and a position
    // past the end does the same.
    const Row rows[] = { { 97, 97, -1 }, { 98, 0, 0 }, { 150, 0, 0 } };
    for (const auto& row : rows)
    {
        player.positionFrames.store (row.position);
        // -1 means no seek is pending. It is set again for each row so that the request of the row
        // before cannot be mistaken for a new one.
        player.seekRequest.store (-1);
        player.play();
        EXPECT_TRUE (player.playing.load());
        EXPECT_EQ (player.positionFrames.load(), row.expectedPosition);
        EXPECT_EQ (player.seekRequest.load(), row.expectedSeek);
    }
}

} // namespace
