/*
 * Tests for the combo box and "+" button that pick the key sources of an effect. The main source
 * lives in effect parameter 2, the extra ones in seven slots where -1 means free. Both controls
 * shift the source id, so that zero stays unused as an item id: combo items use id + 1, menu items
 * id + 10, with menu id 1 for Clear. The tests drive the box through refresh, combo selections and
 * applyExtraSourceChoice, then read back both the controls and the effect.
 */
#include "effectui/KeySourceBox.h"

#include "EffectWindowTestSupport.h"
#include "MenuWalk.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

/** A keyed effect whose owner offers Audio 1 to Audio 4 (ids 11 to 14) and names them. */
struct OfferedSources
{
    OfferedSources()
    {
        effect.keyOptions = []
        {
            // The third field says whether the source can be chosen now. Audio 4 (id 14) has it
            // false, so it is listed but greyed.
            std::vector<KeyOption> list { { 0, "Internal", true } };
            for (int id = 11; id <= 14; ++id)
                list.push_back ({ id, "Audio " + juce::String (id - 10), id != 14 });
            return list;
        };
        // Ids outside 11 to 14 get an empty name, which lets a test point the effect at a source
        // that is gone.
        effect.keySourceName = [] (int id) { return id >= 11 && id <= 14 ? "Audio " + juce::String (id - 10) : juce::String(); };
    }

    KeyedTableEffect effect { "Compressor", 4 };
};

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

//==============================================================================
TEST (KeySourceBoxShown, TheInternalSourceAndAGreyPlusWithoutExtras)
{
    KeyedTableEffect effect ("Compressor", 4);
    KeySourceBox box (effect, 2);
    EXPECT_EQ (box.getComboBox().getText(), "Internal (input)");
    EXPECT_EQ (box.getComboBox().getSelectedId(), 1);
    EXPECT_EQ (box.getAddButton().getButtonText(), "+");
    EXPECT_EQ (box.getAddButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff4a4a50));
    EXPECT_EQ (box.getComboBox().getTitle(), "Key source");
    EXPECT_EQ (box.getAddButton().getTitle(), "Add more key sources");
    EXPECT_TRUE ((bool) box.getAddButton().getProperties()["menuFont"]);

    // Without a provider only the internal source is offered, even in the full list.
    box.refresh (true);
    EXPECT_EQ (itemTexts (box.getComboBox()), juce::StringArray ({ "Internal (input)" }));

    box.setSourceNoun ("Chord source");
    EXPECT_EQ (box.getComboBox().getTitle(), "Chord source");
    EXPECT_EQ (box.getAddButton().getTitle(), "Add more chord sources");

    // The button takes 34 pixels at the right (300 - 34 = 266) and a gap of 3 leaves 263 for the
    // combo box. At a width of 20 the button takes everything and the combo box shrinks to zero,
    // not to a negative width.
    box.setSize (300, 24);
    EXPECT_EQ (box.getAddButton().getBounds(), juce::Rectangle<int> (266, 0, 34, 24));
    EXPECT_EQ (box.getComboBox().getBounds(), juce::Rectangle<int> (0, 0, 263, 24));
    box.setSize (20, 24);
    EXPECT_EQ (box.getAddButton().getWidth(), 20);
    EXPECT_EQ (box.getComboBox().getWidth(), 0);
}

TEST (KeySourceBoxShown, TheFullListOffersTheSourcesAndAChoiceSetsTheKeyParameter)
{
    OfferedSources sources;
    KeySourceBox box (sources.effect, 2);
    // Even with a provider, a new box lists just the current source; the full list needs refresh
    // (true).
    EXPECT_EQ (itemTexts (box.getComboBox()), juce::StringArray ({ "Internal (input)" }));

    box.refresh (true);
    EXPECT_EQ (itemTexts (box.getComboBox()), juce::StringArray ({ "Internal (input)", "Audio 1", "Audio 2", "Audio 3", "Audio 4" }));
    EXPECT_FALSE (box.getComboBox().isItemEnabled (15));   // Audio 4 is not offered now

    // Combo id 13 stands for source 12, Audio 2. The synchronous notification makes the change
    // reach the effect before the next line reads it.
    box.getComboBox().setSelectedId (13, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (sources.effect.param (2), 12.0f);

    // The timer's refresh shows the internal source and the current one only.
    box.refresh (false);
    EXPECT_EQ (itemTexts (box.getComboBox()), juce::StringArray ({ "Internal (input)", "Audio 2" }));
    EXPECT_EQ (box.getComboBox().getText(), "Audio 2");
}

TEST (KeySourceBoxShown, AMainSourceThatIsGoneShowsAsNotAvailable)
{
    OfferedSources sources;
    // Source 40 is neither in the options list nor known to keySourceName.
    sources.effect.setParamClamped (2, 40.0f);
    KeySourceBox box (sources.effect, 2);
    EXPECT_EQ (box.getComboBox().getText(), "(not available)");

    box.refresh (true);
    EXPECT_EQ (box.getComboBox().getSelectedId(), 41);
    EXPECT_EQ (box.getComboBox().getText(), "(not available)");
    // Internal, the four offered sources and an entry for the missing one, kept so that the
    // current choice still has an item to select (40 + 1 = 41).
    EXPECT_EQ (box.getComboBox().getNumItems(), 6);

    // Choosing another source replaces it.
    box.getComboBox().setSelectedId (12, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (sources.effect.param (2), 11.0f);

    // A name from the options list, when the effect gives none.
    sources.effect.keySourceName = nullptr;
    box.refresh (false);
    EXPECT_EQ (box.getComboBox().getText(), "Audio 1");
}

//==============================================================================
TEST (KeySourceBoxExtras, TwoTickedSourcesCountThreeOfEightAndTheMainIsGreyed)
{
    OfferedSources sources;
    sources.effect.setParamClamped (2, 11.0f);
    KeySourceBox box (sources.effect, 2);

    // The menu is a snapshot of the state when it is built, so it has to be built again after the
    // choices below.
    auto menu = box.buildMenu();
    EXPECT_FALSE (findItem (menu, 1)->isEnabled);   // nothing to clear

    // Menu ids are written as source + 10 here: 22 ticks Audio 2 and 23 ticks Audio 3. They land
    // in the first free slots in the order chosen.
    box.applyExtraSourceChoice (12 + 10);
    box.applyExtraSourceChoice (13 + 10);
    EXPECT_EQ ((std::vector<int> (sources.effect.extraKeySources, sources.effect.extraKeySources + 7)),
               (std::vector<int> { 12, 13, -1, -1, -1, -1, -1 }));
    EXPECT_EQ (box.getAddButton().getButtonText(), "+2");
    EXPECT_EQ (box.getAddButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0x5970a0e0));

    menu = box.buildMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    // The count includes the main source: 1 main + 2 extras = 3, out of 1 + 7 = 8.
    EXPECT_EQ (it.getItem().text, "Extra chord sources (3 / 8)");
    // Id 10 is the internal source (0 + 10), 21 to 24 are Audio 1 to 4, and Clear comes last. The
    // section header adds no id to this list.
    EXPECT_EQ (idsOf (menu), juce::Array<int> ({ 10, 21, 22, 23, 24, 1 }));

    const auto* main = findItem (menu, 21);
    EXPECT_EQ (main->text, "Audio 1  (main)");
    EXPECT_FALSE (main->isEnabled);
    EXPECT_TRUE (findItem (menu, 22)->isTicked);
    EXPECT_TRUE (findItem (menu, 22)->isEnabled);
    EXPECT_FALSE (findItem (menu, 24)->isEnabled);   // not offered
    EXPECT_TRUE (findItem (menu, 10)->isEnabled);
    EXPECT_TRUE (findItem (menu, 1)->isEnabled);

    // Unticking frees the slot; Clear frees all seven.
    box.applyExtraSourceChoice (12 + 10);
    EXPECT_EQ (sources.effect.extraKeySources[0], -1);
    EXPECT_EQ (box.getAddButton().getButtonText(), "+1");
    box.applyExtraSourceChoice (1);
    EXPECT_EQ (box.extraSourcesInUse(), 0);
    EXPECT_EQ (box.getAddButton().getButtonText(), "+");
    // A JUCE popup menu returns 0 when it is dismissed without a choice, so 0 must change nothing.
    box.applyExtraSourceChoice (0);
    EXPECT_EQ (box.extraSourcesInUse(), 0);
}

TEST (KeySourceBoxExtras, WithAllSevenInUseOnlyTickedSourcesCanChange)
{
    OfferedSources sources;
    // Slot 0 holds Audio 1 and the others hold 101 to 106, so no slot is free. The main source is
    // left at internal, otherwise item 21 would be greyed as the main one.
    for (int j = 0; j < 7; ++j)
        sources.effect.setExtraKeySource (j, j == 0 ? 11 : 100 + j);

    KeySourceBox box (sources.effect, 2);
    EXPECT_EQ (box.getAddButton().getButtonText(), "+7");

    const auto menu = box.buildMenu();
    EXPECT_TRUE (findItem (menu, 21)->isEnabled);    // ticked: may be unticked
    EXPECT_FALSE (findItem (menu, 22)->isEnabled);   // no room

    // The full state is enforced when a choice is applied, not just by greying the item: Audio 2
    // is refused and slot 0 keeps Audio 1.
    box.applyExtraSourceChoice (12 + 10);
    EXPECT_EQ (box.extraSourcesInUse(), 7);
    EXPECT_EQ (sources.effect.extraKeySources[0], 11);

    box.applyExtraSourceChoice (11 + 10);
    EXPECT_EQ (sources.effect.extraKeySources[0], -1);
    // 9010 - 10 gives source 9000, which is stored as 6000 in the slot just freed.
    box.applyExtraSourceChoice (9000 + 10);   // kept within the stored range
    EXPECT_EQ (sources.effect.extraKeySources[0], 6000);
}

TEST (KeySourceBoxExtras, ARefreshWithNothingNewKeepsTheList)
{
    OfferedSources sources;
    KeySourceBox box (sources.effect, 2);
    box.refresh (true);
    // Combo id 12 is Audio 1. Disabling it by hand leaves a trace that survives as long as the
    // items are not built anew.
    box.getComboBox().setItemEnabled (12, false);   // a mark that a rebuild would undo
    box.refresh (true);
    EXPECT_FALSE (box.getComboBox().isItemEnabled (12));

    // A new main source counts as a change, so the list is rebuilt, the mark disappears and Audio
    // 3 (13 + 1 = 14) is selected.
    sources.effect.setParamClamped (2, 13.0f);
    box.refresh (true);
    EXPECT_TRUE (box.getComboBox().isItemEnabled (12));
    EXPECT_EQ (box.getComboBox().getSelectedId(), 14);
}

} // namespace
} // namespace ondrel::test
