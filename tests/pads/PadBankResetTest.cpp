/*
 * Fills a pad bank with non-default settings, sends it through its record and JSON text into a
 * second bank, then resets that one. The sample file is written to a temporary home that must last
 * for the whole run, because reading the record loads the sample again from its path. Reset must
 * clear everything checked here except the pad colours.
 */
#include "PadTestFiles.h"

#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (SamplePads, TheRecordCarriesEveryPadSettingAndResetGivesTheDefaultBank)
{
    test::ScopedTempHome home;
    const auto kick = test::writeConstantWav (home.home().getChildFile ("kick.wav"), 0.5f, 480);
    SamplePads pads;
    pads.velocity = false;
    pads.setMasterGain (-7.5f);
    ASSERT_TRUE (pads.loadSample (4, kick));
    // A reference into the bank, so the direct writes below and setStartEnd act on the same pad.
    auto& pad = pads.pads[4];
    pad.name = "Kick";
    pads.setStartEnd (4, 0.25f, 0.75f);
    pad.choke = 2;
    pad.cc = 20;
    pad.colour = 5;
    pads.pads[6].colour = 3;

    const auto record = pads.toVar();
    juce::StringArray keys;
    for (const auto& p : record.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // Joining the names pins their order as well as their presence.
    EXPECT_EQ (keys.joinIntoString (","), "midiPort,midiChannel,velocity,normalize,masterGain,pads");
    ASSERT_EQ (record["pads"].size(), SamplePads::numPads);

    SamplePads copy;
    copy.fromVar (juce::JSON::parse (juce::JSON::toString (record, true, 15)));
    EXPECT_FALSE (copy.velocity.load());
    EXPECT_TRUE (copy.normalize.load());
    EXPECT_FLOAT_EQ (copy.masterGainDb, -7.5f);
    EXPECT_EQ (copy.pads[4].path, kick.getFullPathName());
    // The copy never called loadSample itself, so fromVar must have loaded the file named by the
    // path.
    EXPECT_TRUE (copy.pads[4].isLoaded());
    EXPECT_EQ (copy.pads[4].name, "Kick");
    EXPECT_FLOAT_EQ (copy.pads[4].start.load(), 0.25f);
    EXPECT_FLOAT_EQ (copy.pads[4].end.load(), 0.75f);
    EXPECT_EQ (copy.pads[4].choke.load(), 2);
    EXPECT_EQ (copy.pads[4].cc.load(), 20);
    EXPECT_EQ (copy.pads[4].colour, 5);
    // Comparing the text of both records also covers the fields not checked one by one. Both sides
    // use the same 15 decimal places, so a difference comes from the values.
    EXPECT_EQ (juce::JSON::toString (copy.toVar(), true, 15), juce::JSON::toString (record, true, 15));

    // The setter holds the master gain to the upper limit of 6 dB, as reading a stored one does.
    copy.setMasterGain (40.0f);
    EXPECT_FLOAT_EQ (copy.masterGainDb, 6.0f);

    copy.reset();
    EXPECT_EQ (copy.midiPort, "*");
    EXPECT_EQ (copy.midiChannel, 0);
    EXPECT_TRUE (copy.velocity.load());
    EXPECT_FLOAT_EQ (copy.masterGainDb, 0.0f);
    for (const auto& p : copy.pads)
    {
        EXPECT_TRUE (p.path.isEmpty());
        EXPECT_FALSE (p.isLoaded());
        // After a reset a pad has no note, unlike a pad read from a record without a usable note,
        // which gets one counted from 36.
        EXPECT_EQ (p.midiNote.load(), -1);
        EXPECT_EQ (p.cc.load(), -1);
        EXPECT_EQ (p.choke.load(), 0);
        EXPECT_EQ (p.key, 0);
        EXPECT_FLOAT_EQ (p.gainDb, 0.0f);
    }
    EXPECT_EQ (copy.pads[4].colour, 5);   // colours stay
    EXPECT_EQ (copy.pads[6].colour, 3);
}

} // namespace
