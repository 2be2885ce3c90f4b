#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ondrel
{

//==============================================================================
/** The user-interface language: 0 English, 1 Indonesian; 0 at process start. A plain
    value without notification, read by translate, helpText and installJuceTranslations
    at every call. Atomic because translate also runs on the recording saver's thread. */
extern std::atomic<int> uiLanguage;

/** The callable behind `translate`. */
struct Translate
{
    /** The text in the UI language: the text itself in English, else its Indonesian form
        from the built-in dictionary (with the "..." / ":" / "." suffix rule and surrounding
        whitespace kept). A text without translation comes back unchanged. Any thread. */
    juce::String operator() (const juce::String& text) const;
};

/** `translate (text)`: see Translate. It is a function object rather than a function so
    that an unqualified call with a juce::String is not made ambiguous by juce::translate,
    which argument-dependent lookup would otherwise add. */
inline constexpr Translate translate {};

/** Writes a text that has no translation to the missing-translation file, once per run,
    when the environment variable ONDREL_LANGCHECK was set (non-empty) at the first call.
    Called by translate. Any thread. */
void logMissingTranslation (const juce::String& text);

/** Installs JUCE's localised strings for the framework's own texts when uiLanguage is 1,
    else removes them. Message thread. */
void installJuceTranslations();

/** The localisation-file text that installJuceTranslations installs for Indonesian. */
juce::String juceTranslationFileText();

} // namespace ondrel
