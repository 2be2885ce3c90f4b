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
} // namespace

juce::String Translate::operator() (const juce::String& text) const
{
    if (uiLanguage.load (std::memory_order_relaxed) != 1 || text.isEmpty())
        return text;

    if (auto* whole = lookUp (text))
        return fromUtf8 (*whole);

    const int length = text.length();
    int start = 0;
    int end = length;

    while (start < end && isSpaceChar (text[start]))
        ++start;

    while (end > start && isSpaceChar (text[end - 1]))
        --end;

    auto core = text.substring (start, end);
    juce::String suffix;

    for (const char* candidate : { "...", ":", "." })
    {
        if (core.endsWith (candidate) && core.length() > (int) std::strlen (candidate))
        {
            suffix = candidate;
            core = core.dropLastCharacters ((int) std::strlen (candidate));
            break;
        }
    }

    if (auto* translated = lookUp (core))
        return text.substring (0, start) + fromUtf8 (*translated) + suffix + text.substring (end);

    if (core.length() >= 3 && hasAsciiLetter (core))
        logMissingTranslation (text);

    return text;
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
