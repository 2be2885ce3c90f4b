#include "pads/SamplePads.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (SamplePads, TheRecordCarriesEveryPadSettingAndResetGivesTheDefaultBank)
{
    SamplePads pads;
    pads.velocity = false;
    pads.setMasterGain (-7.5f);
    auto& pad = pads.pads[4];
    pad.path = "/samples/kick.wav";
    pad.name = "Kick";
    pad.start = 0.25;
    pad.end = 0.75;
    pad.choke = 2;
    pad.cc = 20;
    pad.colour = 5;
    pads.pads[6].colour = 3;

    const auto record = pads.toVar();
    juce::StringArray keys;
    for (const auto& p : record.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "midiPort,midiChannel,velocity,normalize,masterGain,pads");
    ASSERT_EQ (record["pads"].size(), SamplePads::numPads);

    SamplePads copy;
    copy.fromVar (juce::JSON::parse (juce::JSON::toString (record, true, 15)));
    EXPECT_FALSE (copy.velocity.load());
    EXPECT_TRUE (copy.normalize.load());
    EXPECT_FLOAT_EQ (copy.masterGainDb, -7.5f);
    EXPECT_EQ (copy.pads[4].path, "/samples/kick.wav");
    EXPECT_EQ (copy.pads[4].name, "Kick");
    EXPECT_DOUBLE_EQ (copy.pads[4].start, 0.25);
    EXPECT_DOUBLE_EQ (copy.pads[4].end, 0.75);
    EXPECT_EQ (copy.pads[4].choke, 2);
    EXPECT_EQ (copy.pads[4].cc, 20);
    EXPECT_EQ (copy.pads[4].colour, 5);
    EXPECT_EQ (juce::JSON::toString (copy.toVar(), true, 15), juce::JSON::toString (record, true, 15));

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
        EXPECT_EQ (p.midiNote, -1);
        EXPECT_EQ (p.cc, -1);
        EXPECT_EQ (p.choke, 0);
        EXPECT_EQ (p.key, 0);
        EXPECT_FLOAT_EQ (p.gainDb, 0.0f);
    }
    EXPECT_EQ (copy.pads[4].colour, 5);   // colours stay
    EXPECT_EQ (copy.pads[6].colour, 3);
}

} // namespace
