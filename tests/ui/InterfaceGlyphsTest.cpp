/*
 * Checks that the interface fonts can draw the symbols used in the translation tables and help
 * texts, and that the drawn-text helpers report the text that reaches the screen. Symbols are
 * first gathered into a map, each with one text that uses it, and then looked up in each face, so
 * a failure names the face, the character and an example text.
 */
#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "core/TranslationTables.h"
#include "ui/DrawnText.h"
#include "ui/Fonts.h"

#include "GlyphCoverage.h"

#include <gtest/gtest.h>

#include <map>

namespace ondrel::test
{
namespace
{

/** The three faces every interface text is drawn in: plain, "Semibold" and "Bold". */
std::vector<juce::Font> interfaceFaces()
{
    return { juce::Font (12.0f), semiboldFont (12.0f), boldFont (12.0f) };
}

/** Notes each character outside ASCII of `text`, with the first text it came in. */
void collectSymbols (std::map<juce::juce_wchar, juce::String>& symbols, const juce::String& text)
{
    // getAndAdvance reads one whole character, not a byte, so a multi-byte symbol is noted once
    // under its own code.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x80 && symbols.count (c) == 0)
            symbols[c] = text;
}

//==============================================================================
TEST (InterfaceGlyphs, EveryDictionaryAndHelpTextHasItsSymbolsInEveryInterfaceFace)
{
    std::map<juce::juce_wchar, juce::String> symbols;

    for (std::size_t i = 0; i < numTranslationPairs; ++i)
    {
        collectSymbols (symbols, juce::String::fromUTF8 (translationPairs[i].english));
        collectSymbols (symbols, juce::String::fromUTF8 (translationPairs[i].indonesian));
    }
    for (std::size_t i = 0; i < numJuceTranslationPairs; ++i)
        collectSymbols (symbols, juce::String::fromUTF8 (juceTranslationPairs[i].indonesian));
    for (std::size_t i = 0; i < numEnglishTerms; ++i)
        collectSymbols (symbols, juce::String::fromUTF8 (englishTerms[i]));

    // helpText follows this shared setting, so it is saved, switched to collect the texts under
    // both values, and put back before the checks for the tests that run later.
    const auto language = uiLanguage.load();
    for (int lang : { 0, 1 })
    {
        uiLanguage = lang;
        for (int i = 0; i < numHelpRows(); ++i)
            collectSymbols (symbols, helpText (helpIdAt (i)));
    }
    uiLanguage = language;

    for (const auto& face : interfaceFaces())
        for (const auto& [symbol, text] : symbols)
            EXPECT_TRUE (missingGlyphs (face, juce::String::charToString (symbol)).isEmpty())
                << faceName (face) << " has no U+" << juce::String::toHexString ((int) symbol) << " of \"" << text << "\"";
}

// Without this counter-check, a missingGlyphs that found nothing at all would let the test above
// pass. The literal is split before the last letter because a hex escape takes in every hex digit
// that follows, and "c" is one.
TEST (InterfaceGlyphs, TheCheckFindsASymbolAFaceHasNot)
{
    // A private-use character no face here maps, beside letters every face has.
    const juce::String text = juce::String::fromUTF8 ("Ab\xee\x80\x80" "c");
    for (const auto& face : interfaceFaces())
        EXPECT_EQ (missingGlyphs (face, text), juce::String::fromUTF8 ("\xee\x80\x80")) << faceName (face);
}

//==============================================================================
/** Labels of given heights in a parent; the second one painted at a scale. */
struct LabelledParent
{
    LabelledParent()
    {
        parent.setSize (300, 100);
        for (auto* label : { &small, &large, &hidden })
        {
            label->setSize (120, 30);
            parent.addAndMakeVisible (*label);
        }
        small.setText ("Ab", juce::dontSendNotification);
        small.setFont (juce::Font (9.0f));
        large.setText ("Cd", juce::dontSendNotification);
        large.setFont (juce::Font (12.0f));
        large.setTopLeftPosition (130, 0);
        hidden.setText ("Ef", juce::dontSendNotification);
        hidden.setFont (juce::Font (6.0f));
        // Must come after addAndMakeVisible, which would show the label again. At 6 px it is the
        // smallest text, so counting it by mistake would change both the characters and the
        // smallest height.
        hidden.setVisible (false);
    }

    juce::Component parent;
    juce::Label small, large, hidden;
};

TEST (DrawnText, TheGlyphsOfEveryVisibleTextAtTheHeightsTheyReachThePixels)
{
    LabelledParent fixture;
    const auto drawn = glyphsDrawnBy (fixture.parent);
    juce::String characters;
    for (const auto& glyph : drawn)
        characters += juce::String::charToString (glyph.character);
    EXPECT_EQ (characters, "AbCd");
    // Stops the test here if the count is wrong, since the lines below index the list: 0 and 1 are
    // "Ab", 2 and 3 are "Cd".
    ASSERT_EQ (drawn.size(), 4u);
    EXPECT_FLOAT_EQ (drawn[0].pixelHeight, 9.0f);
    EXPECT_FLOAT_EQ (drawn[2].pixelHeight, 12.0f);
    EXPECT_FLOAT_EQ (smallestTextHeight (fixture.parent), 9.0f);

    // Drawn through a scale, a 9 px text reaches the pixels at 13.5.
    fixture.small.setTransform (juce::AffineTransform::scale (1.5f));
    // The small label now counts as 13.5, so the large one at 12 is the smallest. Halved in its
    // turn, that one gives 6.
    EXPECT_FLOAT_EQ (smallestTextHeight (fixture.parent), 12.0f);
    fixture.large.setTransform (juce::AffineTransform::scale (0.5f));
    EXPECT_FLOAT_EQ (smallestTextHeight (fixture.parent), 6.0f);

    juce::Component empty;
    empty.setSize (50, 50);
    EXPECT_EQ (smallestTextHeight (empty), 0.0f);
}

} // namespace
} // namespace ondrel::test
