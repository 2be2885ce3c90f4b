#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <initializer_list>
#include <type_traits>

namespace ondrel
{

//==============================================================================
/** The user-interface language: 0 English, 1 Indonesian; 0 at process start. A plain
    value without notification, read by translate, helpText and installJuceTranslations
    at every call. Atomic because translate also runs on the recording saver's thread. */
extern std::atomic<int> uiLanguage;

/** The text with each "{1}" .. "{9}" replaced by the value of that number, in one pass
    (a value that itself holds "{2}" stays as it is); other braces are kept. Any thread. */
juce::String fillPlaceholders (const juce::String& text, std::initializer_list<juce::String> values);

/** The callable behind `translate`. */
struct Translate
{
    /** The text in the UI language: the text itself in English, else its Indonesian form
        from the built-in dictionary (with the "..." / ":" / "." suffix rule and surrounding
        whitespace kept). A text without translation comes back unchanged. Any thread. */
    juce::String operator() (const juce::String& text) const;

    /** A whole sentence with values: the text is looked up as it is written, placeholders
        "{1}", "{2}", ... included, and the values go into the translation's placeholders,
        so a translator sees the sentence whole and may reorder it.
        translate ("Insert {1} bypassed", juce::String (n)). Any thread. */
    template <typename... More,
              typename = std::enable_if_t<(std::is_convertible_v<const More&, juce::String> && ...)>>
    juce::String operator() (const juce::String& text, const juce::String& first, const More&... more) const
    {
        return fillPlaceholders ((*this) (text), { first, juce::String (more)... });
    }
};

/** `translate (text)`: see Translate. It is a function object rather than a function so
    that an unqualified call with a juce::String is not made ambiguous by juce::translate,
    which argument-dependent lookup would otherwise add. */
inline constexpr Translate translate {};

/** Whether translate finds no row for the text in Indonesian and would call it missing:
    neither the text nor its core (the text without the blanks around it and one final
    "...", ":" or ".") is in the dictionary, and the core has three or more characters
    and a letter. Reads no language setting and logs nothing. Any thread. */
bool isMissingTranslation (const juce::String& text);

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
