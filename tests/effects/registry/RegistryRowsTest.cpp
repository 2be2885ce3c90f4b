// Every row of the registry's table, tied to the tables that other layers keep about the
// same effect: its creator, the insert chooser's list, the catalogue and the FX Chain slot
// menu, the categories, the editor and visual tables of the effect windows and the
// dictionary. Each test is named after the effect, so a missed row names what it misses.

#include "EffectLibraries.h"

#include "core/Translation.h"
#include "core/TranslationTables.h"
#include "effects/framework/EffectRegistry.h"
#include "effectui/CreateCustomEditor.h"
#include "effectui/CreateVisual.h"
#include "effectui/EffectCategories.h"
#include "effectui/SlotPanel.h"
#include "strip/InsertEffectList.h"
#include "strip/InsertEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace ondrel::test
{
namespace
{

namespace Id = EffectTypeId;

// The effects that depart from the rule, which is: every effect made by a creator is
// offered by the insert chooser and opens in an editor of its own or in the generic editor
// with a visual. (Which effects stand in the catalogue is stored data, frozen with the
// type ids by the registry's own test.)
const std::set<int> offeredAboveTheInsertList { Id::channelStrip, Id::fxChain };
const std::set<int> notOfferedByTheInsertChooser { Id::lipSyncDelay };
const std::set<int> plainGenericEditor { Id::voiceDenoise, Id::transposer, Id::utility, Id::autoWah,
                                         Id::megaphone, Id::sibilanceControl, Id::dimensionChorus,
                                         Id::digitalHall };

void registerEffectsOnce()
{
    static const bool registered = []
    {
        registerEveryEffectLibrary();
        return true;
    }();

    juce::ignoreUnused (registered);
}

bool hasDictionaryRow (const char* english)
{
    for (std::size_t i = 0; i < numTranslationPairs; ++i)
        if (std::string (translationPairs[i].english) == english)
            return true;

    for (std::size_t i = 0; i < numEnglishTerms; ++i)
        if (std::string (englishTerms[i]) == english)
            return true;

    return false;
}

/** The text the name-based lookups give for a category ("Utility" through translate). */
juce::String categoryText (EffectCategory category)
{
    const juce::String name (effectCategoryName (category));
    return category == EffectCategory::utility ? translate (name) : name;
}

struct Indonesian
{
    Indonesian() { uiLanguage = 1; }
    ~Indonesian() { uiLanguage = 0; }
};

//==============================================================================
class BuiltInEffectRow : public ::testing::TestWithParam<std::size_t>
{
protected:
    void SetUp() override { registerEffectsOnce(); }

    const BuiltInEffect& row() const { return builtInEffects[GetParam()]; }
    int id() const { return row().typeId; }
};

std::string rowTestName (const ::testing::TestParamInfo<std::size_t>& info)
{
    const auto& row = builtInEffects[info.param];
    std::string name;

    for (const char* c = row.name; *c != 0; ++c)
        if (std::isalnum ((unsigned char) *c))
            name += *c;

    return name + "_" + std::to_string (row.typeId);
}

TEST_P (BuiltInEffectRow, IsMadeByItsCreatorWithItsIdAndName)
{
    if (row().making == BuiltInMaking::labelOnly)
    {
        EXPECT_FALSE (hasEffectCreator (id()));
        EXPECT_EQ (createEffect (id()), nullptr);
        EXPECT_EQ (effectTypeLabel (id()), juce::String (row().name));
        return;
    }

    if (row().making == BuiltInMaking::insideCores)
    {
        EXPECT_EQ (createEffect (id()), nullptr);
        EXPECT_EQ (effectTypeLabel (id()), "- Empty -") << "no label of its own";
        auto dynamicEq = createDynamicEq();
        ASSERT_NE (dynamicEq, nullptr) << "no companion creator registered";
        EXPECT_EQ (dynamicEq->typeId(), id());
        EXPECT_EQ (dynamicEq->name(), juce::String (row().name));
        return;
    }

    ASSERT_TRUE (hasEffectCreator (id())) << row().name << ": no registerEffectCreator line in its library";
    auto fx = createEffect (id());
    ASSERT_NE (fx, nullptr) << row().name << ": its creator makes nothing";
    EXPECT_EQ (fx->typeId(), id());
    EXPECT_EQ (fx->name(), juce::String (row().name));
    EXPECT_EQ (effectTypeLabel (id()), juce::String (row().name));
}

TEST_P (BuiltInEffectRow, IsOfferedByTheInsertChooser)
{
    const auto& list = builtInInsertEffects();
    const auto at = std::find_if (list.begin(), list.end(), [this] (const InsertListEntry& e) { return e.id == id(); });
    const bool listed = at != list.end();

    if (! row().isCreatable() || offeredAboveTheInsertList.count (id()) > 0
        || notOfferedByTheInsertChooser.count (id()) > 0)
    {
        EXPECT_FALSE (listed) << row().name;
        EXPECT_EQ (row().insertMenuPosition, -1);
        return;
    }

    ASSERT_TRUE (listed) << row().name << ": no insert menu position in its row";
    EXPECT_STREQ (at->name, row().name);
    EXPECT_EQ (at - list.begin(), row().insertMenuPosition);
}

TEST_P (BuiltInEffectRow, StandsInTheFxChainMenuWhereItIsInTheCatalogue)
{
    const auto& order = SlotPanel::effectMenuOrder();
    const auto position = row().cataloguePosition;

    if (position < 0)
    {
        EXPECT_EQ (row().fxChainMenuPosition, -1) << row().name << ": outside the catalogue, outside the FX Chain";
        EXPECT_EQ (row().catalogueName, nullptr);
        return;
    }

    ASSERT_TRUE (row().isCreatable()) << row().name << ": the catalogue holds only effects made by a creator";
    EXPECT_EQ (catalogueTypeId (position), id());
    EXPECT_STREQ (catalogueName (position), row().nameInCatalogue());
    auto fx = createCatalogueEffect (position);
    ASSERT_NE (fx, nullptr) << row().name << ": its creator makes nothing";
    EXPECT_EQ (fx->typeId(), id());

    const auto at = std::find (order.begin(), order.end(), position);
    ASSERT_NE (at, order.end()) << row().name << ": no FX Chain menu position in its row";
    EXPECT_EQ (at - order.begin(), row().fxChainMenuPosition);
}

TEST_P (BuiltInEffectRow, GroupsByItsCategories)
{
    // The categories are looked up by name: a second row of the same name must agree.
    EXPECT_EQ (effectCategoryOf (row().name), categoryText (row().category)) << row().name;
    EXPECT_EQ (menuCategoryOf (row().name), categoryText (row().menuCategory)) << row().name;

    if (row().cataloguePosition >= 0)
    {
        EXPECT_EQ (menuCategoryOf (catalogueCategoryName (row().cataloguePosition)), categoryText (row().menuCategory));
    }
}

TEST_P (BuiltInEffectRow, OpensInItsEditor)
{
    const bool editor = findEditorRow (editorRows(), id()) != nullptr;
    const bool visual = findVisualRow (id()) != nullptr;
    const bool plain = plainGenericEditor.count (id()) > 0;

    if (! row().isCreatable())
    {
        EXPECT_FALSE (editor || visual || plain) << row().name << " is never made, so never opened";
        return;
    }

    EXPECT_EQ ((int) editor + (int) visual + (int) plain, 1)
        << row().name << ": an editor row (CreateCustomEditor.cpp), a visual row (CreateVisual.cpp) or the plain "
        << "generic editor, exactly one of them (editor " << editor << ", visual " << visual << ", plain " << plain << ")";
}

TEST_P (BuiltInEffectRow, HasItsDictionaryRows)
{
    EXPECT_TRUE (hasDictionaryRow (row().name)) << row().name;

    if (row().cataloguePosition >= 0)
    {
        EXPECT_TRUE (hasDictionaryRow (row().nameInCatalogue())) << row().nameInCatalogue();
    }

    // Names read the same in both languages: accents and presets are found by the
    // English name, also where a window passes it translated.
    const Indonesian indonesian;
    EXPECT_EQ (translate (row().name), juce::String (row().name));
}

INSTANTIATE_TEST_SUITE_P (Registry, BuiltInEffectRow,
                          ::testing::Range<std::size_t> (0, std::size (builtInEffects)), rowTestName);

//==============================================================================
TEST (RegistryRows, EveryEditorAndVisualRowServesABuiltInEffect)
{
    for (const auto& editor : editorRows())
    {
        const auto* row = findBuiltInEffect (editor.typeId);
        EXPECT_TRUE (row != nullptr && row->isCreatable()) << editor.editorName << " serves type " << editor.typeId;
    }

    for (int id = 1; id < 1000; ++id)
        if (findVisualRow (id) != nullptr)
        {
            const auto* row = findBuiltInEffect (id);
            EXPECT_TRUE (row != nullptr && row->isCreatable()) << "a visual serves type " << id;
        }
}

TEST (RegistryRows, EveryCategoryHasItsDictionaryRow)
{
    for (int c = 0; c < numEffectCategories; ++c)
        EXPECT_TRUE (hasDictionaryRow (effectCategoryName ((EffectCategory) c))) << effectCategoryName ((EffectCategory) c);
}

TEST (RegistryRows, TheTailsThatRingOutAreTheReverbsAndTheDelay)
{
    const std::set<int> ringing { Id::reverb, Id::delay, Id::gateReverb, Id::nonLinReverb, Id::vocalReverb };

    for (int id = Id::none; id <= Id::maxBuiltIn + 1; ++id)
        EXPECT_EQ (hasRingingTail (id), ringing.count (id) > 0) << effectTypeLabel (id) << " (type " << id << ")";

    EXPECT_FALSE (hasRingingTail (Id::firstPlugin));
}

} // namespace
} // namespace ondrel::test
