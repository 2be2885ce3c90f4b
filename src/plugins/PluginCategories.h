#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace ondrel
{

//==============================================================================
/*  The mixer's own browser categories for plug-ins, and the automatic category of a
    plug-in from its name, category text and maker, by keyword. The category texts are
    stored as they are and translated only where they are shown. Pure functions, any
    thread.
*/

/** The 14 effect categories, "Amps and Pedals" to "Utility", in menu order. */
const juce::StringArray& pluginEffectCategories();

/** The 5 instrument categories: "Synth", "Sampler", "Drums", "Orchestral", "Other". */
const juce::StringArray& pluginInstrumentCategories();

/** The lower-case words of a text: a break before an upper-case letter that follows a
    lower-case one or that starts a capitalised word after capitals ("ABCReverb" gives
    abc and reverb), and at every character that is neither letter nor digit. */
juce::StringArray splitPluginWords (const juce::String& text);

/** True when the word starts with any of the texts. */
bool startsWithAny (const juce::String& word, std::initializer_list<const char*> prefixes);

/** The effect category of the first keyword rule (in the table's order) that any of the
    words matches; empty when none does. */
juce::String classifyEffectWords (const juce::StringArray& words);

/** The instrument category of the first keyword rule that any of the words matches;
    empty when none does. */
juce::String classifyInstrumentWords (const juce::StringArray& words);

/** How a plug-in's category text is written. In a VST3 category text ("Fx|Dynamics|Mono")
    the words "Mono", "Stereo" and "Surround" name the plug-in's channels, not its kind. */
enum class PluginCategoryText
{
    plain,
    vst3
};

/** The automatic category of a plug-in, never empty: the category text decides first,
    then the name without the words of the maker's name; an effect that matches nothing
    is "Specialized", an instrument "Other". In a VST3 category text the channel words
    are read last, only when neither the other words nor the name decide. */
juce::String classifyPlugin (const juce::String& name, const juce::String& category, bool isInstrument,
                             const juce::String& manufacturer, PluginCategoryText text = PluginCategoryText::plain);

} // namespace ondrel
