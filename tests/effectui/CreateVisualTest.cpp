/*
 * Pins down the table that gives an effect type its picture: which ids have a row, what caption
 * and title mode they get, and which of them share a row. The second half builds rows of its own
 * and sends them through createVisualFromRow(), with a visual that draws nothing, to see how
 * caption, title and accessibility come out. The served ids stand both in the parameter list and
 * in the set of ServesNoOtherType, so a change to the table has to be made in both. The interface
 * language is global, and LanguageScope resets it.
 */
#include "effectui/CreateVisual.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"

#include "EffectUiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace ondrel::test
{
namespace
{

// What the table is expected to say for one type id.
struct TableRow
{
    int typeId;
    const char* caption;
    VisualTitle title;
};

class VisualTableRows : public ::testing::TestWithParam<TableRow>
{
};

TEST_P (VisualTableRows, CaptionAndTitle)
{
    const auto& row = GetParam();
    const auto* found = findVisualRow (row.typeId);
    ASSERT_NE (found, nullptr) << row.typeId;
    // The caption is asked for by type id because one row may serve several types, each with its
    // own caption.
    EXPECT_STREQ (found->captionFor (row.typeId), row.caption) << row.typeId;
    EXPECT_EQ (found->title, row.title) << row.typeId;
}

constexpr auto asGiven = VisualTitle::asGiven;
constexpr auto translated = VisualTitle::translated;
constexpr auto accessible = VisualTitle::accessible;

// Each entry runs as a test of its own. A served type left out here would go unnoticed by this
// suite; the test below catches it.
INSTANTIATE_TEST_SUITE_P (EveryServedType, VisualTableRows, ::testing::Values (
    TableRow { 2, "Detector", translated },
    TableRow { 9, "Waveform", translated },
    TableRow { 4, "Transfer", asGiven },
    TableRow { 10, "Transfer", asGiven },
    TableRow { 16, "Transfer", asGiven },
    TableRow { 5, "Decay", asGiven },
    TableRow { 6, "Taps", asGiven },
    TableRow { 7, "Voices", translated },
    TableRow { 18, "Position", translated },
    TableRow { 21, "Sweep", translated },
    TableRow { 22, "Sweep", translated },
    TableRow { 26, "LFO", translated },
    TableRow { 11, "Band", asGiven },
    TableRow { 23, "Transfer", asGiven },
    TableRow { 24, "Transfer", asGiven },
    TableRow { 25, "Transfer", asGiven },
    TableRow { 27, "Wave", asGiven },
    TableRow { 29, "Key and reduction", translated },
    TableRow { 38, "Gate", asGiven },
    TableRow { 39, "Reflections", asGiven },
    TableRow { 40, "Voice and tail", translated },
    TableRow { 50, "Delay", accessible },
    TableRow { 51, "Notch comb", translated },
    TableRow { 52, "Loudness", accessible },
    TableRow { 54, "Notches", accessible },
    TableRow { 55, "Pitch / Formant pad", translated },
    TableRow { 56, "Detected note", accessible },
    TableRow { 60, "Delay", accessible }));

TEST (VisualTable, ServesNoOtherType)
{
    const std::set<int> served { 2, 4, 5, 6, 7, 9, 10, 11, 16, 18, 21, 22, 23, 24, 25, 26, 27, 29, 38, 39, 40, 50, 51,
                                 52, 54, 55, 56, 60 };

    // Starts below zero and runs past the last built-in id, so both ends are covered. Served and
    // unserved ids go through the same comparison.
    for (int id = -2; id <= EffectTypeId::maxBuiltIn + 5; ++id)
        EXPECT_EQ (findVisualRow (id) != nullptr, served.count (id) == 1) << id;

    EXPECT_EQ (findVisualRow (EffectTypeId::firstPlugin), nullptr);
    EXPECT_EQ (findVisualRow (EffectTypeId::firstPlugin + 17), nullptr);
}

// Compares row addresses. Types 7 and 26 share a row although their captions differ, "Voices" and
// "LFO".
TEST (VisualTable, RowsOfTheSameClassShareOneRow)
{
    EXPECT_EQ (findVisualRow (4), findVisualRow (16));
    EXPECT_EQ (findVisualRow (7), findVisualRow (26));
    EXPECT_EQ (findVisualRow (23), findVisualRow (25));
    EXPECT_NE (findVisualRow (2), findVisualRow (9)) << "the history's two modes are rows of their own";
    // Both are captioned "Transfer", yet the same caption does not make them one row.
    EXPECT_NE (findVisualRow (4), findVisualRow (23));
}

class NoVisual : public ::testing::TestWithParam<int>
{
};

TEST_P (NoVisual, ForTypesWithoutARow)
{
    TableEffect effect ({ { "Gain" } }, "Some Effect", GetParam());
    EXPECT_EQ (createVisual (effect), nullptr) << GetParam();
}

// Besides built-in ids this tries the first plug-in id, zero and a negative id: a lookup that
// finds nothing must end in a null visual.
INSTANTIATE_TEST_SUITE_P (Types, NoVisual, ::testing::Values (3, 17, 37, EffectTypeId::firstPlugin, 0, -1));

//==============================================================================
/** The visual a test row makes: it only records its caption. */
struct CaptionVisual : Visual
{
    using Visual::Visual;
    // Draws nothing, as the tests read only caption, title and accessibility.
    void drawContent (juce::Graphics&, juce::Rectangle<float>) override {}
};

// Sets the global interface language for a scope. The destructor puts back 0, not the value from
// before, so do not nest these.
struct LanguageScope
{
    explicit LanguageScope (int language) { uiLanguage = language; }
    ~LanguageScope() { uiLanguage = 0; }
};

TEST (CreateVisualFromRow, TranslatesOrTitlesAsTheRowSays)
{
    // In a language where the texts stay as they are, a translated and an untranslated caption
    // would look alike and the checks below could not tell the modes apart.
    LanguageScope indonesian (1);
    TableEffect effect ({ { "Gain" } }, "Ducking", 29);

    const VisualRow translatedRow { { { 29, "Key and reduction" } }, VisualTitle::translated, &makeVisual<CaptionVisual> };
    auto visual = createVisualFromRow (translatedRow, effect);
    ASSERT_NE (visual, nullptr);
    EXPECT_EQ (visual->getCaption(), translate ("Key and reduction"));
    // Shows that a translation exists; without one the check above would pass on untranslated
    // text.
    EXPECT_NE (visual->getCaption(), "Key and reduction");
    EXPECT_FALSE (visual->isAccessible());

    const VisualRow accessibleRow { { { 29, "Detected note" } }, VisualTitle::accessible, &makeVisual<CaptionVisual> };
    visual = createVisualFromRow (accessibleRow, effect);
    ASSERT_NE (visual, nullptr);
    EXPECT_EQ (visual->getCaption(), "Detected note") << "stored as it stands";
    EXPECT_TRUE (visual->isAccessible());
    // In this mode the translation goes to the title, while the caption keeps the row's own text.
    EXPECT_EQ (visual->getTitle(), translate ("Detected note"));
    EXPECT_NE (visual->getTitle(), "Detected note");

    // The effect is of type 29, so the second pair applies: "Band", not the "Transfer" that stands
    // first.
    const VisualRow plainRow { { { 4, "Transfer" }, { 29, "Band" } }, VisualTitle::asGiven, &makeVisual<CaptionVisual> };
    visual = createVisualFromRow (plainRow, effect);
    ASSERT_NE (visual, nullptr);
    EXPECT_EQ (visual->getCaption(), "Band") << "the caption of the effect's own type";
    EXPECT_FALSE (visual->isAccessible());
    EXPECT_EQ (&visual->getEffect(), &effect);
}

TEST (CreateVisualFromRow, NothingWithoutAMakerOrForAnotherType)
{
    TableEffect effect ({ { "Gain" } }, "Ducking", 29);
    // A row may exist before its class does: a null maker gives no visual.
    const VisualRow unbuilt { { { 29, "Key and reduction" } }, VisualTitle::translated, nullptr };
    EXPECT_EQ (createVisualFromRow (unbuilt, effect), nullptr);

    // The row is handed over directly, without a lookup, so createVisualFromRow() itself has to
    // notice that type 29 is not among the row's types.
    const VisualRow other { { { 4, "Transfer" } }, VisualTitle::asGiven, &makeVisual<CaptionVisual> };
    EXPECT_EQ (createVisualFromRow (other, effect), nullptr);
}

TEST (CreateVisual, RowsWhoseClassIsStillToComeMakeNothingYet)
{
    for (const auto id : { 2, 6, 29, 60 })
    {
        TableEffect effect ({ { "Gain" } }, "Effect", id);
        const auto* row = findVisualRow (id);
        ASSERT_NE (row, nullptr);

        // Compares the visual with the presence of a maker, so the test holds both before and
        // after a row is given its class.
        EXPECT_EQ (createVisual (effect) != nullptr, row->make != nullptr) << id;
    }
}

} // namespace
} // namespace ondrel::test
