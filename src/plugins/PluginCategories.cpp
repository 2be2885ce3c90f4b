#include "plugins/PluginCategories.h"

namespace ondrel
{
namespace
{
/** One row of a keyword table: a word matches when it starts with one of the prefixes,
    equals one of the exact words or passes the extra test. */
struct KeywordRule
{
    const char* category;
    std::initializer_list<const char*> prefixes;
    std::initializer_list<const char*> exactWords;
    bool (*extra) (const juce::String& word) = nullptr;
};

bool isEqWithNumber (const juce::String& word)
{
    return word.startsWith ("eq") && word.substring (2).containsOnly ("0123456789");
}

bool endsWithVerb (const juce::String& word)
{
    return word.endsWith ("verb");
}

const KeywordRule effectRules[] = {
    { "Dynamics", { "compress", "limit", "gate", "expand", "dynamic", "deess", "esser", "declip", "clipper", "transient",
                    "leveler", "leveller", "leveling", "duck", "multiband", "maximi" }, {} },
    { "EQ", { "equal", "parametric" }, {}, isEqWithNumber },
    { "Reverb", { "reverb", "hall", "plate", "chamber", "convol" }, {}, endsWithVerb },
    { "Delay", { "delay", "echo", "slapback" }, {} },
    { "Modulation", { "chorus", "flang", "phaser", "trem", "vibrato", "modul", "rotary", "ensemble", "leslie" }, {} },
    { "Distortion", { "distort", "saturat", "overdrive", "fuzz", "crush", "lofi", "drive", "tube", "warm", "tape", "exciter" }, {} },
    { "Pitch", { "pitch", "tune", "harmoniz", "transpos", "octav", "formant", "shift", "whammy" }, {} },
    { "Filter", { "filter", "wah", "lowpass", "highpass", "bandpass", "sweep" }, {} },
    { "Imaging", { "stereo", "imag", "width", "widen", "pan", "surround", "spatial", "binaural" }, {} },
    { "Metering", { "meter", "analy", "spectr", "scope", "lufs", "loudness", "oscillo", "correlat", "tuner" }, {} },
    { "Amps and Pedals", { "cab", "guitar", "pedal", "stomp", "rig" }, { "amp", "amps" } },
    { "Multi Effects", { "multieffect", "multifx", "strip" }, { "multi" } },
    { "Utility", { "utility", "gain", "trim", "mono", "mixer", "tool", "phase", "polarity", "generator", "midi" }, {} },
};

const KeywordRule instrumentRules[] = {
    { "Drums", { "drum", "kick", "snare", "beat", "perc", "808", "909" }, {} },
    { "Sampler", { "sampler", "sample", "kontakt", "sfz", "soundfont", "rompler" }, {} },
    { "Orchestral", { "orchestr", "string", "brass", "woodwind", "choir", "violin", "cello" }, {} },
    { "Synth", { "synth", "wavetable", "modular", "analog", "poly" }, { "fm" } },
};

bool matches (const KeywordRule& rule, const juce::String& word)
{
    if (startsWithAny (word, rule.prefixes))
        return true;

    for (const auto* exact : rule.exactWords)
        if (word == exact)
            return true;

    return rule.extra != nullptr && rule.extra (word);
}

template <std::size_t N>
juce::String classify (const KeywordRule (&rules)[N], const juce::StringArray& words)
{
    for (const auto& rule : rules)
        for (const auto& word : words)
            if (matches (rule, word))
                return rule.category;

    return {};
}
} // namespace

const juce::StringArray& pluginEffectCategories()
{
    static const juce::StringArray categories { "Amps and Pedals", "Delay", "Distortion", "Dynamics", "EQ",
                                                "Filter", "Imaging", "Metering", "Modulation", "Multi Effects",
                                                "Pitch", "Reverb", "Specialized", "Utility" };
    return categories;
}

const juce::StringArray& pluginInstrumentCategories()
{
    static const juce::StringArray categories { "Synth", "Sampler", "Drums", "Orchestral", "Other" };
    return categories;
}

juce::StringArray splitPluginWords (const juce::String& text)
{
    juce::String spaced;
    const auto length = text.length();

    for (int i = 0; i < length; ++i)
    {
        const auto c = text[i];
        const auto prev = i > 0 ? text[i - 1] : (juce::juce_wchar) ' ';
        const auto next = i + 1 < length ? text[i + 1] : (juce::juce_wchar) ' ';

        if (juce::CharacterFunctions::isUpperCase (c)
            && (juce::CharacterFunctions::isLowerCase (prev)
                || (juce::CharacterFunctions::isUpperCase (prev) && juce::CharacterFunctions::isLowerCase (next))))
            spaced += ' ';

        spaced += juce::CharacterFunctions::isLetterOrDigit (c) ? c : (juce::juce_wchar) ' ';
    }

    juce::StringArray words;
    words.addTokens (spaced.toLowerCase(), " ", "");
    words.removeEmptyStrings();
    return words;
}

bool startsWithAny (const juce::String& word, std::initializer_list<const char*> prefixes)
{
    for (const auto* prefix : prefixes)
        if (word.startsWith (prefix))
            return true;

    return false;
}

juce::String classifyEffectWords (const juce::StringArray& words)
{
    return classify (effectRules, words);
}

juce::String classifyInstrumentWords (const juce::StringArray& words)
{
    return classify (instrumentRules, words);
}

juce::String classifyPlugin (const juce::String& name, const juce::String& category, bool isInstrument,
                             const juce::String& manufacturer)
{
    const auto categoryWords = splitPluginWords (category);
    auto nameWords = splitPluginWords (name);
    const auto makerWords = splitPluginWords (manufacturer);

    // A vendor's name inside the plug-in's name does not decide its category.
    for (int i = nameWords.size(); --i >= 0;)
        if (makerWords.contains (nameWords[i]))
            nameWords.remove (i);

    if (isInstrument)
    {
        auto result = classifyInstrumentWords (categoryWords);
        if (result.isEmpty())
            result = classifyInstrumentWords (nameWords);
        return result.isNotEmpty() ? result : juce::String ("Other");
    }

    for (const auto& word : categoryWords)
    {
        if (word == "mastering" || word == "restoration")
            return "Specialized";
        if (word == "tools" || word == "generator" || word == "network" || word == "mono")
            return "Utility";
    }

    auto result = classifyEffectWords (categoryWords);
    if (result.isEmpty())
        result = classifyEffectWords (nameWords);
    return result.isNotEmpty() ? result : juce::String ("Specialized");
}

} // namespace ondrel
