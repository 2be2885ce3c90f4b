#include "plugins/PluginCategories.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace ondrel;

TEST (PluginCategories, TheFixedListsInMenuOrder)
{
    EXPECT_EQ (pluginEffectCategories(),
               (juce::StringArray { "Amps and Pedals", "Delay", "Distortion", "Dynamics", "EQ", "Filter", "Imaging",
                                    "Metering", "Modulation", "Multi Effects", "Pitch", "Reverb", "Specialized",
                                    "Utility" }));
    EXPECT_EQ (pluginInstrumentCategories(), (juce::StringArray { "Synth", "Sampler", "Drums", "Orchestral", "Other" }));
}

TEST (PluginCategories, WordsBreakAtCapitalsAndAtEverythingButLettersAndDigits)
{
    struct Row { const char* text; std::vector<const char*> words; };
    const Row rows[] = {
        { "BlueEcho", { "blue", "echo" } },
        { "ABCReverb", { "abc", "reverb" } },
        { "EQ-3", { "eq", "3" } },
        { "DeEsser", { "de", "esser" } },
        { "  Fx|Restoration ", { "fx", "restoration" } },
        { "MIDI", { "midi" } },
        { "Comp2Go", { "comp2go" } },       // a digit is neither case: no break
        { "", {} },
        { "--", {} },
        { "A", { "a" } },
        { "aB", { "a", "b" } },
        { "Hall\xf0\x9f\x8e\xb8" "Echo", { "hall", "echo" } },   // a four-byte character that is no letter breaks
    };
    for (const auto& row : rows)
    {
        juce::StringArray expected;
        for (const auto* word : row.words)
            expected.add (juce::String::fromUTF8 (word));
        EXPECT_EQ (splitPluginWords (juce::String::fromUTF8 (row.text)), expected)
            << row.text << " gives " << splitPluginWords (juce::String::fromUTF8 (row.text)).joinIntoString ("|");
    }
}

TEST (PluginCategories, ALongNameIsSplitIntoAllItsWordsAndStillClassified)
{
    // As a broken or forged list can hold: every word kept, in order, and the category
    // is that of its one keyword, far down the name.
    juce::String name;
    for (int i = 0; i < 6000; ++i)
        name << "Take" << i << (i % 2 == 0 ? "-" : " ");
    name << "Echo";

    const auto words = splitPluginWords (name);
    ASSERT_EQ (words.size(), 6001);
    EXPECT_EQ (words[0], "take0");
    EXPECT_EQ (words[5999], "take5999");
    EXPECT_EQ (words[6000], "echo");
    EXPECT_EQ (classifyPlugin (name, "Fx", false, "Take Take0"), "Delay");
    EXPECT_EQ (classifyPlugin (juce::String::repeatedString ("Take ", 20000), "Fx", false, "Take"), "Specialized");
}

TEST (PluginCategories, StartsWithAnyPrefix)
{
    EXPECT_TRUE (startsWithAny ("compressor", { "limit", "compress" }));
    EXPECT_FALSE (startsWithAny ("comp", { "compress" }));
    EXPECT_FALSE (startsWithAny ("anything", {}));
}

TEST (PluginCategories, TheTableOrderDecidesNotTheWordOrder)
{
    // "Dynamics" is tested before "Delay", whatever the order of the words.
    EXPECT_EQ (classifyEffectWords ({ "delay", "compressor" }), "Dynamics");
    EXPECT_EQ (classifyInstrumentWords ({ "synth", "drum" }), "Drums");
    EXPECT_EQ (classifyEffectWords ({ "zorblat" }), "");
    EXPECT_EQ (classifyInstrumentWords ({}), "");
}

TEST (PluginCategories, AutomaticCategoryOfOnePlugIn)
{
    struct Row { const char* name; const char* category; bool instrument; const char* maker; const char* expected; };
    const Row rows[] = {
        { "BlueEcho", "Fx", false, "", "Delay" },
        { "Reverb Fixer", "Fx|Restoration", false, "", "Specialized" },   // before any name keyword
        { "Big Compressor", "Fx|Tools", false, "", "Utility" },
        { "Loud", "Fx|Mastering", false, "", "Specialized" },
        { "Clean", "Fx|Mono|Restoration", false, "", "Utility" },          // the first such word decides
        { "Crusher", "Fx|Delay", false, "", "Delay" },                      // the category before the name
        { "Zorblat 2", "Fx", false, "", "Specialized" },
        { "Vendo Verb", "", false, "Vendo", "Reverb" },
        { "Echo Labs Gate", "Fx", false, "Echo Labs", "Dynamics" },         // the maker's words do not decide
        { "multiband", "", false, "", "Dynamics" },
        { "multi", "", false, "", "Multi Effects" },
        { "Eq8", "", false, "", "EQ" },
        { "EQ", "", false, "", "EQ" },
        { "equinox", "", false, "", "Specialized" },                        // "eq" followed by letters is not EQ
        { "Amp", "", false, "", "Amps and Pedals" },
        { "Ampere", "", false, "", "Specialized" },
        { "Super Widener", "", false, "", "Imaging" },
        { "", "", false, "", "Specialized" },
        { "Kick Unit", "Instrument", true, "", "Drums" },
        { "Kick Unit", "Instrument|Synth", true, "", "Synth" },            // the category before the name
        { "FM 8", "Instrument", true, "", "Synth" },
        { "FMX", "Instrument", true, "", "Other" },
        { "Echo Strings", "", true, "", "Orchestral" },
        { "", "", true, "", "Other" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (classifyPlugin (row.name, row.category, row.instrument, row.maker), row.expected)
            << row.name << " / " << row.category << " / " << row.maker;
}

TEST (PluginCategories, AVst3CategoryTextsChannelWordsComeLast)
{
    // The texts released VST3 plug-ins give: "Mono", "Stereo" and "Surround" there name
    // channels, so the kind word (or the name) decides and they are read only when
    // nothing else does. Other formats' texts keep the word "mono" as a kind.
    struct Row { const char* name; const char* category; const char* vst3; const char* plain; };
    const Row rows[] = {
        { "Zorblat", "Fx|Dynamics|Mono", "Dynamics", "Utility" },
        { "Zorblat", "Fx|EQ|Mono", "EQ", "Utility" },
        { "Zorblat", "Fx|Delay|Mono", "Delay", "Utility" },
        { "Zorblat", "Fx|Distortion|Mono", "Distortion", "Utility" },
        { "Zorblat", "Fx|Tools|Mono", "Utility", "Utility" },
        { "Zorblat", "Fx|Mono|Restoration", "Specialized", "Utility" },
        { "Tape Echo", "Fx|Stereo", "Delay", "Imaging" },
        { "Slow Gate", "Fx|Surround", "Dynamics", "Imaging" },
        { "Grains", "Fx|Mono", "Utility", "Utility" },                  // nothing else decides
        { "Zorblat", "Fx|Stereo", "Imaging", "Imaging" },
        { "Tube Warmer", "Fx|Mono", "Distortion", "Utility" },
        { "Room", "Fx|Reverb|Stereo", "Reverb", "Reverb" },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (classifyPlugin (row.name, row.category, false, "", PluginCategoryText::vst3), row.vst3)
            << row.name << " / " << row.category;
        EXPECT_EQ (classifyPlugin (row.name, row.category, false, ""), row.plain) << row.name << " / " << row.category;
    }
}

} // namespace
