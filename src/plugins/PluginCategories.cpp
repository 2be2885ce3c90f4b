/*
 * Sorts a plug-in into one browser category by cutting its texts into lower-case words and testing
 * them against ordered keyword tables. classifyPlugin drives the work: it splits the category
 * text, name and maker, then tries the word lists one after another, where an empty result means
 * "undecided, try the next". Matching is case-sensitive, so the classifiers rely on words in the
 * form splitPluginWords gives. The only shared state is constant tables and lists, so calls need
 * no lock or order.
 */
#include "plugins/PluginCategories.h"

#include <set>
#include <string>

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

// "eq" alone passes too, since an empty rest holds no other character: "eq" and "eq8" match, "eqx"
// does not.
bool isEqWithNumber (const juce::String& word)
{
    return word.startsWith ("eq") && word.substring (2).containsOnly ("0123456789");
}

bool endsWithVerb (const juce::String& word)
{
    return word.endsWith ("verb");
}

// Row order is priority. "Tape Delay" is Delay because that row stands before Distortion, and
// "phaser" reaches Modulation before the "phase" prefix of Utility can take it. Short words that
// begin many others, such as "amp", are exact words instead of prefixes.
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

// Here too the earlier row wins: "String Synth" is Orchestral. The numbers must start a word, so
// "TR-808" matches through its word "808", while "TR808" stays one word and does not.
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
    // The first rule that any word matches decides, whatever the words' order: a long
    // text that repeats its words is tested once per distinct word.
    if (words.size() > 16)
    {
        // The set reorders the words, which cannot change the result because rows are ranked
        // before words.
        const std::set<juce::String> distinct (words.begin(), words.end());

        // Recursing only when the list shrinks ends it after one step: 40 words with 20 distinct
        // come back as 20, which shrink no further and go on to the loop below.
        if ((int) distinct.size() < words.size())
        {
            juce::StringArray fewer;

            for (const auto& word : distinct)
                fewer.add (word);

            return classify (rules, fewer);
        }
    }

    // Rules must be the outer loop; with the loops swapped, the order of the words would decide
    // instead of the table's.
    for (const auto& rule : rules)
        for (const auto& word : words)
            if (matches (rule, word))
                return rule.category;

    return {};
}
/** The effect category of a category text's words: the first word that names a special
    kind decides, else the keyword table. */
juce::String classifyCategoryWords (const juce::StringArray& words)
{
    // Unlike in classify, the order of the words counts here: "Mastering Tools" gives Specialized,
    // "Tools Mastering" gives Utility. Either beats any keyword row.
    for (const auto& word : words)
    {
        if (word == "mastering" || word == "restoration")
            return "Specialized";
        if (word == "tools" || word == "generator" || word == "network" || word == "mono")
            return "Utility";
    }

    return classifyEffectWords (words);
}
} // namespace

const juce::StringArray& pluginEffectCategories()
{
    // Holds each text an effect can be given, spelled as in effectRules; "Specialized" has no row
    // there and comes from classifyCategoryWords or the final fallback.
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
    // One walk over the text with the previous, current and next character at hand: a
    // UTF-8 text has no index, and asking for characters by position costs a walk each.
    juce::StringArray words;
    std::u32string word;
    const auto endWord = [&]
    {
        // Neighbouring separators, or a break at the very start, would otherwise add empty words.
        if (word.empty())
            return;

        words.add (juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (word.data())), word.size()));
        word.clear();
    };

    auto p = text.getCharPointer();
    juce::juce_wchar prev = ' ';
    juce::juce_wchar c = p.getAndAdvance();

    while (c != 0)
    {
        // Reading one character ahead is safe while c is not 0: once next is the terminator, the
        // loop ends before p is read again.
        const juce::juce_wchar next = p.getAndAdvance();
        const juce::juce_wchar after = next != 0 ? next : (juce::juce_wchar) ' ';

        // "MultiFX" breaks at F, after a lower-case letter, but not at X, which no lower-case
        // letter follows: multi and fx.
        if (juce::CharacterFunctions::isUpperCase (c)
            && (juce::CharacterFunctions::isLowerCase (prev)
                || (juce::CharacterFunctions::isUpperCase (prev) && juce::CharacterFunctions::isLowerCase (after))))
            endWord();

        // Digits never break a word, so "EQ8" stays whole for isEqWithNumber.
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            word.push_back ((char32_t) juce::CharacterFunctions::toLowerCase (c));
        else
            endWord();

        prev = c;
        c = next;
    }

    // The last word has no separator after it to end it.
    endWord();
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
                             const juce::String& manufacturer, PluginCategoryText text)
{
    const auto categoryWords = splitPluginWords (category);
    auto nameWords = splitPluginWords (name);
    const auto makerWords = splitPluginWords (manufacturer);

    // A vendor's name inside the plug-in's name does not decide its category.
    if (! makerWords.isEmpty())
    {
        // With the maker "Echo Labs", "Echo Labs Chorus" is judged by "chorus" alone and becomes
        // Modulation; "echo" would have made it Delay. The category text keeps such words.
        const std::set<juce::String> maker (makerWords.begin(), makerWords.end());
        juce::StringArray kept;

        for (const auto& word : nameWords)
            if (maker.count (word) == 0)
                kept.add (word);

        nameWords.swapWith (kept);
    }

    if (isInstrument)
    {
        // Instruments skip classifyCategoryWords and the channel split, whose results are effect
        // categories.
        auto result = classifyInstrumentWords (categoryWords);
        if (result.isEmpty())
            result = classifyInstrumentWords (nameWords);
        return result.isNotEmpty() ? result : juce::String ("Other");
    }

    // A VST3 category text names its channels among its kinds: those words come last.
    juce::StringArray kindWords, channelWords;
    const auto* kinds = &categoryWords;

    if (text == PluginCategoryText::vst3)
    {
        // "Fx|Dynamics|Mono" leaves fx and dynamics as kinds and gives Dynamics; with "mono" among
        // them, classifyCategoryWords would answer Utility.
        for (const auto& word : categoryWords)
            (word == "mono" || word == "stereo" || word == "surround" ? channelWords : kindWords).add (word);

        kinds = &kindWords;
    }

    auto result = classifyCategoryWords (*kinds);
    // The name goes through the keyword table only, so "mastering" in a name does not force
    // Specialized: "Mastering Compressor" is Dynamics.
    if (result.isEmpty())
        result = classifyEffectWords (nameWords);
    // A plain text leaves channelWords empty, so this adds nothing there. For VST3, "Fx|Stereo"
    // with an undecided name ends as Imaging.
    if (result.isEmpty())
        result = classifyCategoryWords (channelWords);
    return result.isNotEmpty() ? result : juce::String ("Specialized");
}

} // namespace ondrel
