#pragma once

#include <cstddef>

namespace ondrel
{

//==============================================================================
/*  The static tables behind translate and installJuceTranslations. The dictionary's
    pairs are collected in TranslationTables.cpp from one row file per subsystem,
    src/core/translations/sNN.inc (NN = 01..15), each a list of rows
        { "English", "Indonesian" },
    in UTF-8. A subsystem adds its pairs by creating or extending its own row file.
*/

/** One English text and its Indonesian translation, both UTF-8. */
struct TranslationPair
{
    const char* english;
    const char* indonesian;
};

/** The dictionary's pairs; a later pair with the same English text replaces an earlier one. */
extern const TranslationPair translationPairs[];
extern const std::size_t numTranslationPairs;

/** The terms that stay in English (entered as themselves unless a pair has them). */
extern const char* const englishTerms[];
extern const std::size_t numEnglishTerms;

/** The framework's own texts, installed by installJuceTranslations, in table order. */
extern const TranslationPair juceTranslationPairs[];
extern const std::size_t numJuceTranslationPairs;

} // namespace ondrel
