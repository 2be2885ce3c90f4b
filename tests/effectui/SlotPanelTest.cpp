/*
 * Tests one slot panel over the real chain: its layout, effect list, search, bypass, folding,
 * clipboard and undo buttons. A choice in the effect box goes through the panel to the model, then
 * to the seam's recent list and the change callback, which refreshes the panel. Menu ids are the
 * entry number plus 2. Changes made directly on the model appear only after a refresh or tick, so
 * tests that bypass the panel call one of these.
 */
#include "FxChainTestSupport.h"

#include "EffectUiTestSupport.h"
#include "MenuWalk.h"

#include "effects/framework/EffectRegistry.h"
#include "effectui/EffectClipboard.h"
#include "effectui/PluginSeam.h"
#include "effectui/RealPanel.h"
#include "effectui/SlotPanel.h"
#include "ui/ServiceHooks.h"

#include <map>

namespace ondrel::test
{
namespace
{

/** A seam with a Recent list that records picks and search calls. */
struct RecentSeam : EffectUi::PluginSeam
{
    std::vector<int> recentBuiltInIds() const override { return recent; }
    void noteRecent (int typeId) override { noted.push_back (typeId); }
    void showSearchCallout (juce::Component* target, std::vector<SearchEntry> list,
                            std::function<void (int)> pick) override
    {
        // Nothing is opened. The target, the list and the callback are kept, and the test calls
        // the callback itself to play the user's pick.
        searchedAt = target;
        entries = list;
        onPick = std::move (pick);
    }

    // The test fills the first list for the panel to read; the second collects the type ids the
    // panel reports.
    std::vector<int> recent, noted;
    std::vector<SearchEntry> entries;
    juce::Component* searchedAt = nullptr;
    std::function<void (int)> onPick;
};

/** One slot panel over the real chain, its panels made as the view makes them. */
class SlotPanelOnChain : public FxChainFixture
{
protected:
    void SetUp() override
    {
        FxChainFixture::SetUp();
        // The seam is global and must be in place before a panel is built. It stays owned by the
        // fixture.
        EffectUi::setPluginSeam (&seam);
    }

    // The slot panel holds plain pointers into the map of hosted panels, so it is destroyed before
    // them. The global seam pointer is cleared because the seam dies with the fixture.
    void TearDown() override
    {
        panel.reset();
        panels.clear();
        EffectUi::setPluginSeam (nullptr);
        FxChainFixture::TearDown();
    }

    // Builds the panel for a slot, counted from 0, and replaces any earlier one, whose reference
    // is then no longer valid.
    SlotPanel& makePanel (int slot)
    {
        panel = std::make_unique<SlotPanel> (*model, slot, [this] (int c) -> PanelBase*
        {
            // Without a module there is nothing to host, and the slot panel has to accept a null
            // panel.
            if (! model->isModuleCreated (c))
                return nullptr;
            // One hosted panel is kept per entry, so asking again returns the same object. The map
            // owns it and the slot panel only borrows it.
            auto& p = panels[c];
            if (p == nullptr)
                p = std::make_unique<RealPanel> (*model, c);
            return p.get();
        }, [this] { ++changes; panel->refresh(); });
        return *panel;
    }

    const juce::PopupMenu& list() { return *panel->effectBox.getRootMenu(); }

    RecentSeam seam;
    std::unique_ptr<SlotPanel> panel;
    std::map<int, std::unique_ptr<RealPanel>> panels;
    int changes = 0;
};

TEST_F (SlotPanelOnChain, AnEmptySlotShowsOnlyItsEffectBox)
{
    setSlots ({});
    auto& p = makePanel (0);
    p.setSize (400, 96);
    EXPECT_EQ (p.preferredHeight (400), 96);
    EXPECT_TRUE (p.effectBox.isVisible());
    EXPECT_FALSE (p.bypassButton.isVisible());
    EXPECT_FALSE (p.presetButton.isVisible());
    EXPECT_EQ (p.effectBox.getSelectedId(), SlotPanel::emptyItemId);
    // Texts count slots from 1, so index 0 reads Slot 1.
    EXPECT_EQ (p.getTitle(), "Slot 1, - Empty -");
    EXPECT_EQ (p.getShownPanel(), nullptr);
}

struct SlotWidthRow
{
    // Expected sizes at one panel width: the header is its height, and the last value is the top
    // of the small buttons, undo among them.
    int width, bypassWidth, stepWidth, header, smallY;
};

class SlotPanelWidths : public SlotPanelOnChain, public ::testing::WithParamInterface<SlotWidthRow> {};

TEST_P (SlotPanelWidths, SwitchTheButtonsAt560AndTheRowsAt700)
{
    const auto row = GetParam();
    setSlots ({ FxEntry::compressor });
    makeModules();
    auto& p = makePanel (0);
    p.setSize (row.width, 300);

    EXPECT_EQ (p.bypassButton.getWidth(), row.bypassWidth);
    EXPECT_EQ (p.bypassButton.getRight(), row.width - 8);
    EXPECT_EQ (p.nextPresetButton.getWidth(), row.stepWidth);
    EXPECT_EQ (p.headerHeight (row.width), row.header);
    EXPECT_EQ (p.undoButton.getY(), row.smallY);
    // From 700 px on, the small buttons share the first row and end 8 px before the preset
    // buttons. Below that they have a second row and reach to the 8 px margin.
    EXPECT_EQ (p.resetButton.getRight(), row.width >= 700 ? p.prevPresetButton.getX() - 8 : row.width - 8);
    // The gaps are checked from right to left: 4 px inside the copy and paste pair and the undo
    // and redo pair, 10 px between the pairs.
    EXPECT_EQ (p.copyButton.getRight(), p.pasteButton.getX() - 4);
    EXPECT_EQ (p.redoButton.getRight(), p.copyButton.getX() - 10);
    EXPECT_EQ (p.undoButton.getRight(), p.redoButton.getX() - 4);
    EXPECT_GE (p.effectBox.getWidth(), 60);
    EXPECT_LE (p.effectBox.getWidth(), 166);
    ASSERT_NE (p.getShownPanel(), nullptr);
    EXPECT_EQ (p.getShownPanel()->getY(), row.header);
}

// Each pair of rows straddles a limit. From 559 to 560 the bypass button grows from 64 to 72 px;
// from 699 to 700 the header shrinks from 68 to 40 px as its two rows become one.
INSTANTIATE_TEST_SUITE_P (Table, SlotPanelWidths, ::testing::Values (
    SlotWidthRow { 559, 64, 26, 68, 38 },
    SlotWidthRow { 560, 72, 30, 68, 38 },
    SlotWidthRow { 699, 72, 30, 68, 38 },
    SlotWidthRow { 700, 72, 30, 40, 8 }));

TEST_F (SlotPanelOnChain, TheEffectListOffersFreeEntriesInTheirCategories)
{
    setSlots ({ FxEntry::gate, FxEntry::compressor });
    // The recent list holds type ids, not entry numbers, so the entries are converted first.
    seam.recent = { catalogueTypeId (FxEntry::reverb), catalogueTypeId (FxEntry::compressor) };
    makePanel (0);

    EXPECT_EQ (idsOf (list()).getFirst(), SlotPanel::emptyItemId);
    EXPECT_EQ (idsOf (list())[1], SlotPanel::searchItemId);

    // Recent holds the free Reverb, not the Compressor placed in slot 2.
    EXPECT_EQ (idsOf (list())[2], FxEntry::reverb + 2);
    // Only the top level is searched here. The Compressor still appears inside its category, where
    // the next check finds it.
    EXPECT_FALSE (idsOf (list()).contains (FxEntry::compressor + 2));

    // The Compressor is disabled in its category; the Gate's own category is ticked.
    const auto* compressor = findItem (list(), FxEntry::compressor + 2);
    ASSERT_NE (compressor, nullptr);
    EXPECT_FALSE (compressor->isEnabled);
    // The slot's own entry stays enabled, although it is placed.
    EXPECT_TRUE (findItem (list(), FxEntry::gate + 2)->isEnabled);

    // Categories with no entries are left out, and a category is ticked exactly when it holds the
    // entry in this slot.
    for (juce::PopupMenu::MenuItemIterator it (list()); it.next();)
        if (auto* sub = it.getItem().subMenu.get())
        {
            EXPECT_GT (sub->getNumItems(), 0) << it.getItem().text;
            bool holdsGate = false;
            for (juce::PopupMenu::MenuItemIterator in (*sub); in.next();)
                holdsGate = holdsGate || in.getItem().itemID == FxEntry::gate + 2;
            EXPECT_EQ (it.getItem().isTicked, holdsGate) << it.getItem().text;
        }

    // Entries 10 and 12 sit with the dynamics and the modulation effects.
    EXPECT_NE (findItem (*findSubMenu (list(), "Dynamics"), 10 + 2), nullptr);
    EXPECT_NE (findItem (*findSubMenu (list(), "Modulation"), 12 + 2), nullptr);
    EXPECT_EQ (findItem (*findSubMenu (list(), "Utility"), 10 + 2), nullptr);
}

TEST_F (SlotPanelOnChain, LipSyncDelayIsListedOnlyWhileItIsPlaced)
{
    setSlots ({ FxEntry::gate });
    makePanel (1);
    EXPECT_EQ (findItem (list(), FxEntry::lipSync + 2), nullptr);

    // Placed in the third slot while the panel shows the second, so the entry is listed but cannot
    // be chosen here.
    setSlots ({ FxEntry::gate, -1, FxEntry::lipSync });
    panel->refresh();
    const auto* item = findItem (list(), FxEntry::lipSync + 2);
    ASSERT_NE (item, nullptr);
    EXPECT_FALSE (item->isEnabled);
}

TEST_F (SlotPanelOnChain, ChoosingAnEntryPlacesItAndClearsTheBypassOfANewOne)
{
    setSlots ({ FxEntry::gate });
    // Both bypasses are set beforehand: Reverb is not in the chain yet and must lose its bypass
    // when placed, while the placed Gate must keep its own.
    model->setBypassed (FxEntry::reverb, true);
    model->setBypassed (FxEntry::gate, true);
    auto& p = makePanel (1);

    p.chooseEffect (FxEntry::reverb + 2);
    EXPECT_EQ (model->slotEffect (1), FxEntry::reverb);
    EXPECT_FALSE (model->isBypassed (FxEntry::reverb));
    EXPECT_EQ (seam.noted, std::vector<int> { catalogueTypeId (FxEntry::reverb) });
    EXPECT_TRUE (announced.contains ("Slot 2 set to Reverb"));
    EXPECT_EQ (changes, 1);

    // An entry already placed keeps its bypass (it trades places).
    p.chooseEffect (FxEntry::gate + 2);
    EXPECT_EQ (model->slotEffect (1), FxEntry::gate);
    EXPECT_EQ (model->slotEffect (0), FxEntry::reverb);
    EXPECT_TRUE (model->isBypassed (FxEntry::gate));

    p.chooseEffect (SlotPanel::emptyItemId);
    EXPECT_EQ (model->slotEffect (1), -1);
    EXPECT_TRUE (announced.contains ("Slot 2 emptied"));
    // Three choices, counting the emptying, give one change callback each.
    EXPECT_EQ (changes, 3);
}

TEST_F (SlotPanelOnChain, SearchPluginKeepsTheBoxAndPlacesThePick)
{
    setSlots ({ FxEntry::gate, FxEntry::compressor });
    auto& p = makePanel (0);
    // The search item is a command and not an effect, so the box must return to the Gate's id at
    // once.
    p.effectBox.setSelectedId (SlotPanel::searchItemId, juce::sendNotificationSync);

    EXPECT_EQ (p.effectBox.getSelectedId(), FxEntry::gate + 2);
    EXPECT_EQ (seam.searchedAt, &p.effectBox);
    ASSERT_FALSE (seam.entries.empty());
    EXPECT_EQ (seam.entries.front().id, FxEntry::eq + 2);
    EXPECT_EQ (seam.entries.front().kind, 1);
    EXPECT_TRUE (seam.entries.front().maker.isEmpty());
    // The Compressor is missing because another slot holds it, and the lip sync entry because it
    // is not placed.
    for (const auto& e : seam.entries)
    {
        EXPECT_NE (e.id, FxEntry::compressor + 2);
        EXPECT_NE (e.id, FxEntry::lipSync + 2);
    }

    ASSERT_TRUE ((bool) seam.onPick);
    // The pick uses the same ids as the box, entry plus 2.
    seam.onPick (FxEntry::delay + 2);
    EXPECT_EQ (model->slotEffect (0), FxEntry::delay);

    // Picking the slot's own entry changes nothing but still counts as a pick.
    seam.onPick (FxEntry::delay + 2);
    EXPECT_EQ (model->slotEffect (0), FxEntry::delay);
    EXPECT_EQ (seam.noted.size(), 2u);
}

TEST_F (SlotPanelOnChain, BypassFoldAndTheirTexts)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    auto& p = makePanel (0);
    p.setSize (600, 400);
    ASSERT_NE (p.getShownPanel(), nullptr);
    EXPECT_EQ (p.bypassButton.getTitle(), "Slot 1 Compressor bypass");

    press (p.bypassButton);
    EXPECT_TRUE (model->isBypassed (FxEntry::compressor));
    EXPECT_TRUE (announced.contains ("Compressor bypassed"));

    // A change from outside shows on the tick.
    model->setBypassed (FxEntry::compressor, false);
    p.tick();
    EXPECT_FALSE (p.bypassButton.getToggleState());

    press (p.foldButton);
    EXPECT_TRUE (p.isFolded());
    EXPECT_EQ (p.foldButton.getButtonText(), "Open");
    EXPECT_TRUE (announced.contains ("Slot 1 folded"));
    EXPECT_FALSE (p.getShownPanel()->isVisible());
    // Folded, the slot is its header plus 6 px: 68 + 6 = 74 with two rows, and 40 + 6 = 46 with
    // one.
    EXPECT_EQ (p.preferredHeight (600), 74);
    EXPECT_EQ (p.preferredHeight (700), 46);

    p.setFolded (false, false);
    // Open, it is the hosted panel's height plus the 68 px header and 4 px more.
    EXPECT_EQ (p.preferredHeight (600), p.getShownPanel()->preferredHeight (600) + 72);
}

TEST_F (SlotPanelOnChain, ABypassedSlotIsDimmedAndVeiledUnlessFolded)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    auto& p = makePanel (0);
    p.setSize (600, 400);
    // Takes a new snapshot on each call, so a pixel reflects the state at that moment.
    const auto pixel = [&p] (int x, int y) { return p.createComponentSnapshot (p.getLocalBounds(), false).getPixelAt (x, y); };

    // The header's body left of the effect box, and the accent bar.
    EXPECT_EQ (pixel (8, 50).getAlpha(), 255);
    // Read before the bypass, as the reference for the veil.
    const auto openEditor = pixel (300, 300);
    model->setBypassed (FxEntry::compressor, true);
    p.refresh();
    // Three quarters of 255 is about 191. The accent bar at x = 2 is dimmed less, so its alpha
    // lies between the two.
    EXPECT_EQ (pixel (8, 50).getAlpha(), 191);
    EXPECT_GT (pixel (2, 50).getAlpha(), 191);
    EXPECT_LT (pixel (2, 50).getAlpha(), 255);

    // The open editor is veiled; folded, the slot has no veil.
    ASSERT_NE (p.getShownPanel(), nullptr);
    EXPECT_LT (pixel (300, 300).getBrightness(), openEditor.getBrightness() * 0.7f);
    p.setFolded (true, false);
    p.refresh();
    // Shrinks the slot to its folded height of 74 px, so the sample at y = 50 still lies inside
    // it.
    p.setSize (600, p.preferredHeight (600));
    EXPECT_EQ (pixel (8, 50).getAlpha(), 191);
    EXPECT_FALSE (p.getShownPanel()->isVisible());
}

TEST_F (SlotPanelOnChain, CopyPasteAndResetReachTheModule)
{
    setSlots ({ FxEntry::compressor });
    makeModules();
    auto& p = makePanel (0);
    auto* m = model->moduleEffect (FxEntry::compressor);
    ASSERT_NE (m, nullptr);
    const int threshold = m->findParam ("Threshold");
    const int key = m->keyParamIndex();

    m->setParamClamped (threshold, -30.0f);
    p.copySettings();
    EXPECT_TRUE (announced.contains ("Compressor copied"));
    EXPECT_TRUE (p.pasteButton.isEnabled());

    // A key choice that differs from what was copied: the reset must restore the threshold and
    // leave the key at 7.
    m->setParamClamped (key, 7.0f);
    p.resetSettings();
    EXPECT_FLOAT_EQ (m->param (threshold), m->paramDef (threshold)->defaultValue);
    EXPECT_FLOAT_EQ (m->param (key), 7.0f);

    p.pasteSettings();
    EXPECT_FLOAT_EQ (m->param (threshold), -30.0f);
    EXPECT_TRUE (announced.contains ("Compressor pasted"));

    // The Gate cannot take the Compressor's settings.
    setSlots ({ FxEntry::gate });
    makeModules();
    // The same panel now shows another effect, and only a refresh checks again whether the copied
    // settings fit.
    p.refresh();
    EXPECT_FALSE (p.pasteButton.isEnabled());
    // Clears the earlier messages, so an empty list proves that the refused paste said nothing.
    announced.clear();
    p.pasteSettings();
    EXPECT_TRUE (announced.isEmpty());
}

TEST_F (SlotPanelOnChain, UndoAndRedoGoToTheMixer)
{
    setSlots ({ FxEntry::gate });
    auto& p = makePanel (0);
    // Clicking without a hook must do nothing, so the button has to check for one.
    p.undoButton.onClick();   // no hook: nothing
    juce::Array<bool> calls;
    undoRedoHook() = [&calls] (bool redo) { calls.add (redo); };
    p.undoButton.onClick();
    p.redoButton.onClick();
    // The hook is global and refers to the local list above, so it must be removed before that
    // list goes out of scope.
    undoRedoHook() = {};
    EXPECT_EQ (calls, juce::Array<bool> ({ false, true }));
    EXPECT_EQ (p.undoButton.getTitle(), "Slot 1 undo");
    EXPECT_TRUE (p.undoButton.getDescription().contains ("Ctrl+Z"));
    EXPECT_TRUE (p.redoButton.getDescription().contains ("Shift+Ctrl+Z"));
}

} // namespace
} // namespace ondrel::test
