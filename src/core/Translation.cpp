#include "core/Translation.h"

#include "core/MissingTranslationLog.h"
#include "core/TranslationTables.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace ondrel
{

std::atomic<int> uiLanguage { 0 };

namespace
{
using Dictionary = std::unordered_map<std::string, std::string>;

// Built once, on the first Indonesian lookup, and only read afterwards; the static's
// initialisation is thread-safe, so both translating threads may arrive together.
const Dictionary& dictionary()
{
    static const Dictionary dict = []
    {
        Dictionary d;
        d.reserve (numTranslationPairs + numEnglishTerms);

        for (std::size_t i = 0; i < numTranslationPairs; ++i)
            d[translationPairs[i].english] = translationPairs[i].indonesian;

        for (std::size_t i = 0; i < numEnglishTerms; ++i)
            d.emplace (englishTerms[i], englishTerms[i]);   // keeps a pair that has the term

        return d;
    }();

    return dict;
}

const std::string* lookUp (const juce::String& text)
{
    const auto& dict = dictionary();
    const auto found = dict.find (text.toStdString());
    return found != dict.end() ? &found->second : nullptr;
}

juce::String fromUtf8 (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

// The blanks that the suffix rule keeps around a core: the ASCII white space and the
// Unicode space, line and paragraph separators.
bool isSpaceChar (juce::juce_wchar c) noexcept
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f
        || c == 0x205f || c == 0x3000;
}

bool hasAsciiLetter (const juce::String& s) noexcept
{
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
    }

    return false;
}

MissingTranslationLog& missingLog()
{
    static MissingTranslationLog log ([]
    {
        const char* value = std::getenv ("ONDREL_LANGCHECK");
        return value != nullptr && value[0] != 0;
    }());

    return log;
}

// A text that is no key as a whole is looked up by its core: the text without the blanks
// around it and without one final "...", ":" or ".".
struct Core
{
    int start = 0, end = 0;   // the core's range in the text, suffix included
    juce::String core, suffix;
};

Core coreOf (const juce::String& text)
{
    Core c;
    c.end = text.length();

    while (c.start < c.end && isSpaceChar (text[c.start]))
        ++c.start;

    while (c.end > c.start && isSpaceChar (text[c.end - 1]))
        --c.end;

    c.core = text.substring (c.start, c.end);

    for (const char* candidate : { "...", ":", "." })
    {
        if (c.core.endsWith (candidate) && c.core.length() > (int) std::strlen (candidate))
        {
            c.suffix = candidate;
            c.core = c.core.dropLastCharacters ((int) std::strlen (candidate));
            break;
        }
    }

    return c;
}

// Texts too short or without a letter are never missing: they read the same anywhere.
bool needsTranslation (const Core& c) { return c.core.length() >= 3 && hasAsciiLetter (c.core); }
} // namespace

juce::String Translate::operator() (const juce::String& text) const
{
    if (uiLanguage.load (std::memory_order_relaxed) != 1 || text.isEmpty())
        return text;

    if (auto* whole = lookUp (text))
        return fromUtf8 (*whole);

    const auto c = coreOf (text);

    if (auto* translated = lookUp (c.core))
        return text.substring (0, c.start) + fromUtf8 (*translated) + c.suffix + text.substring (c.end);

    if (needsTranslation (c))
        logMissingTranslation (text);

    return text;
}

bool isMissingTranslation (const juce::String& text)
{
    if (text.isEmpty() || lookUp (text) != nullptr)
        return false;

    const auto c = coreOf (text);
    return lookUp (c.core) == nullptr && needsTranslation (c);
}

juce::String fillPlaceholders (const juce::String& text, std::initializer_list<juce::String> values)
{
    juce::String result;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();

        if (c == '{' && *p >= '1' && *p <= '9' && p[1] == '}')
        {
            const auto index = (std::size_t) (*p - '1');

            if (index < values.size())
            {
                result += *(values.begin() + index);
                p += 2;
                continue;
            }
        }

        result += c;
    }

    return result;
}

void logMissingTranslation (const juce::String& text)
{
    missingLog().add (text);
}

juce::String juceTranslationFileText()
{
    juce::String result ("language: Indonesian\ncountries: id\n\n");

    for (std::size_t i = 0; i < numJuceTranslationPairs; ++i)
        result << "\"" << juce::String::fromUTF8 (juceTranslationPairs[i].english) << "\" = \""
               << juce::String::fromUTF8 (juceTranslationPairs[i].indonesian) << "\"\n";

    return result;
}

void installJuceTranslations()
{
    if (uiLanguage.load() == 1)
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juceTranslationFileText(), true));
    else
        juce::LocalisedStrings::setCurrentMappings (nullptr);
}

} // namespace ondrel
