/*
 * Checks the small rules shared by the new scene dialog and the creation: default names, port
 * labels, rate texts, initial request values, and the mapping from output pairs to destination
 * ids.
 */
#include "project/NewSceneRequest.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (NewSceneInfo, DefaultNameIsTheFirstFreeNumberFromTheSceneCountOn)
{
    struct Case { juce::StringArray scenes; const char* expected; };
    const Case cases[] = {
        { { "Scene 1", "Scene 3", "Scene 4" }, "Scene 5" },
        { { "A", "B" }, "Scene 3" },
        { {}, "Scene 1" },
        { { "scene 2" }, "Scene 2" }, // case counts
    };
    for (const auto& c : cases)
        EXPECT_EQ (defaultNewSceneName (c.scenes), c.expected) << c.scenes.joinIntoString (",");
}

TEST (NewSceneInfo, PortLabelsNamesAndPairs)
{
    NewSceneInfo info;
    // An odd last port belongs to no pair, so three inputs give a single pair. The name lists get
    // one blank entry per label and so line up with the labels by index.
    fillNewScenePorts (info, 3, 4);
    EXPECT_EQ (info.inputLabels, juce::StringArray ({ "In 1", "In 2", "In 3" }));
    EXPECT_EQ (info.inputPairLabels, juce::StringArray ({ "In 1-2" }));
    EXPECT_EQ (info.outputLabels, juce::StringArray ({ "Out 1", "Out 2", "Out 3", "Out 4" }));
    EXPECT_EQ (info.outputPairLabels, juce::StringArray ({ "Out 1-2", "Out 3-4" }));
    EXPECT_EQ (info.inputNames, juce::StringArray ({ "", "", "" }));
    EXPECT_EQ (info.outputNames.size(), 4);
    EXPECT_EQ (info.inputPairNames, juce::StringArray ({ "" }));
    EXPECT_EQ (info.outputPairNames, juce::StringArray ({ "", "" }));
}

TEST (NewSceneInfo, RatesAreShownWithoutTheirFraction)
{
    EXPECT_EQ (newSceneRateText (44100.0), "44100 Hz");
    EXPECT_EQ (newSceneRateText (48000.0), "48000 Hz");
    // The fraction is cut off, not rounded.
    EXPECT_EQ (newSceneRateText (44099.9), "44099 Hz");
}

TEST (NewSceneRequest, InitialValuesAndPortNameEntries)
{
    const NewSceneRequest r;
    EXPECT_EQ (r.sourceScene, -1);
    EXPECT_EQ (r.builtInStart, -1);
    EXPECT_EQ (r.masterOutput, 0);
    EXPECT_DOUBLE_EQ (r.tempo, 120.0);
    EXPECT_TRUE (r.keepPads && r.switchTo);
    EXPECT_FALSE (r.atEnd);

    EXPECT_EQ (requestedPortName ("  " + juce::String::repeatedString ("x", 30)), juce::String::repeatedString ("x", 24));
    EXPECT_EQ (requestedPortName ("   "), "");
    EXPECT_EQ (outputPairDestinationId (1), 10);
    EXPECT_EQ (outputPairDestinationId (3), 12);
    EXPECT_EQ (outputPairDestinationId (4), 13);
    // The first four pairs use 9 plus the pair number; the fifth uses 4000 plus it. Ids are
    // therefore not continuous and must not be calculated from a neighbouring pair.
    EXPECT_EQ (outputPairDestinationId (5), 4005);
}

} // namespace
