/*
 * Checks the plug-in search panel, alone and inside a modal popup, and the entries a host offers
 * it. The filtering tests build a bare panel over a fixed list, call its key and text handlers
 * directly and compare the shown names as one joined string. The tests that close the popup go
 * through PanelInPopup and must run the message loop, because a pick arrives only after the popup
 * is gone. Scope numbers match the kind of an entry: 0 shows all, 1 the built-in effects, 2 Audio
 * Units and 3 VST3.
 */
#include "plugins/views/SearchPanel.h"

#include "ViewsTestSupport.h"

#include "MessageLoop.h"
#include "ui/Announce.h"
#include "ui/GlassPopup.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
// Neither sorted nor uniform in case, so the order the tests expect has to come from the panel.
// The last field of an entry is its kind, which the scopes filter by.
std::vector<PluginSearch::Entry> searchEntriesForTests()
{
    return {
        { 4, "Compressor", "", "Dynamics", 1 },
        { 3, "EQ", "", "Equaliser", 1 },
        { 10, "Compander", "", "Dynamics", 1 },
        { 0x40000001, "Multi Comp", "Acme", "Dynamics", 3 },
        { 0x40000002, "comp lite", "Acme", "Dynamics", 2 },
        { 0x40000003, "Big Verb", "Reverbs Inc", "Reverb", 3 },
        { 5, "Reverb", "", "Time and space", 1 },
    };
}

// The shown rows hold indices into getEntries(), not the entries themselves, so each is looked up
// there.
juce::StringArray shownNames (const SearchPanel& panel)
{
    juce::StringArray names;
    for (const auto index : panel.getShownRows())
        names.add (panel.getEntries()[(size_t) index].name);
    return names;
}

// With false, setText() sends no change message; calling the handler by hand filters once, at once
// and without a message loop.
void typeInto (SearchPanel& panel, const juce::String& text)
{
    panel.getSearchField().setText (text, false);
    panel.textEditorTextChanged (panel.getSearchField());
}

// The result tells whether the panel used the key; false leaves it to the text field.
bool press (SearchPanel& panel, int keyCode, juce::ModifierKeys mods = {})
{
    return panel.keyPressed (juce::KeyPress (keyCode, mods, 0), &panel.getSearchField());
}

/** A panel in a modal glass popup (not on the desktop), recording its picks. */
struct PanelInPopup
{
    explicit PanelInPopup (int scope = 0, bool instruments = false)
    {
        // The callback captures this, so the rig has to stay where it was built.
        auto owned = std::make_unique<SearchPanel> (searchEntriesForTests(), scope, instruments, [this] (int id)
        {
            picks.push_back (id);
            popupGoneAtPick = popup == nullptr;
        });
        panel = owned.get();
        popup = new GlassPopup (std::move (owned));
        // The last argument makes JUCE delete the popup when its modal state ends.
        popup->enterModalState (false, nullptr, true);
    }

    ~PanelInPopup()
    {
        // A popup that was closed has deleted itself and the safe pointer is null; only one still
        // open is deleted here.
        if (popup != nullptr)
            delete popup.getComponent();
    }

    juce::Component::SafePointer<SearchPanel> panel;
    juce::Component::SafePointer<GlassPopup> popup;
    std::vector<int> picks;
    bool popupGoneAtPick = false;
};

//==============================================================================
TEST (SearchPanel, AnEmptyQueryShowsEveryEntryOfTheScopeByNameWithTheFirstRowSelected)
{
    SearchPanel panel (searchEntriesForTests(), 0, false, {});
    EXPECT_EQ (panel.getWidth(), 460);
    EXPECT_EQ (panel.getHeight(), 540);
    EXPECT_FALSE (panel.isOpaque());
    // The sort ignores case, and the space in "comp lite" puts it before "Compander".
    EXPECT_EQ (shownNames (panel).joinIntoString (","), "Big Verb,comp lite,Compander,Compressor,EQ,Multi Comp,Reverb");
    EXPECT_EQ (panel.selectedRow(), 0);

    // The buttons are All, Default and VST3 (no Audio Units here); the AU scope still filters.
    const int scopeOfButton[] = { 0, 1, 3 };
    ASSERT_EQ (panel.getScopeButtons().size(), 3);
    struct ScopeRow { int scope; const char* names; };
    // For scope 2 no element of scopeOfButton matches, so every button is expected to be off while
    // the list still filters.
    for (const auto& row : { ScopeRow { 1, "Compander,Compressor,EQ,Reverb" }, ScopeRow { 2, "comp lite" },
                             ScopeRow { 3, "Big Verb,Multi Comp" } })
    {
        panel.applyScope (row.scope);
        EXPECT_EQ (shownNames (panel).joinIntoString (","), row.names) << row.scope;
        EXPECT_EQ (panel.selectedRow(), 0);
        for (int i = 0; i < panel.getScopeButtons().size(); ++i)
            EXPECT_EQ (panel.getScopeButtons()[i]->getToggleState(), scopeOfButton[i] == row.scope) << row.scope;
    }
}

TEST (SearchPanel, NamesThatStartWithTheQueryComeFirstAndKindWordsMatch)
{
    SearchPanel panel (searchEntriesForTests(), 0, false, {});

    struct QueryRow { const char* query; const char* names; };
    // Every word must match somewhere in the entry: "comp acme" finds "comp" in the name and
    // "Acme" in the maker, so Compander, without a maker, drops out. "default" and "vst" match the
    // kind. For "REVERB" the built-in Reverb leads, since Big Verb has the word only in its maker
    // and category.
    const QueryRow rows[] = {
        { "comp", "comp lite,Compander,Compressor,Multi Comp" },
        { "vst", "Big Verb,Multi Comp" },
        { "comp acme", "comp lite,Multi Comp" },
        { "dynamics default", "Compander,Compressor" },
        { "REVERB", "Reverb,Big Verb" },
    };

    for (const auto& row : rows)
    {
        typeInto (panel, row.query);
        EXPECT_EQ (shownNames (panel).joinIntoString (","), row.names) << row.query;
        EXPECT_EQ (panel.selectedRow(), 0) << row.query;
    }
}

TEST (SearchPanel, UpAndDownMoveWithinTheRowsAndTabCyclesTheShownScopes)
{
    SearchPanel panel (searchEntriesForTests(), 0, false, {});
    typeInto (panel, "comp");
    EXPECT_TRUE (press (panel, juce::KeyPress::upKey));
    EXPECT_EQ (panel.selectedRow(), 0);

    // The repeated 3 is a Down on the last row: the key is used, but the selection neither wraps
    // nor leaves the list.
    for (int expected : { 1, 2, 3, 3 })
    {
        EXPECT_TRUE (press (panel, juce::KeyPress::downKey));
        EXPECT_EQ (panel.selectedRow(), expected);
    }

    EXPECT_TRUE (press (panel, juce::KeyPress::upKey));
    EXPECT_EQ (panel.selectedRow(), 2);

    // With a modifier the field gets the key.
    EXPECT_FALSE (press (panel, juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (press (panel, juce::KeyPress::tabKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (panel.selectedRow(), 2);

    // No Audio Units here: Tab goes All, Default, VST3.
    typeInto (panel, {});
    juce::StringArray texts;
    for (auto* b : panel.getScopeButtons())
        texts.add (b->getButtonText());
    EXPECT_EQ (texts.joinIntoString (","), "All,Default,VST3");

    // From All, Tab goes to 1, skips 2, which has no button, reaches 3 and wraps to 0.
    for (int expected : { 1, 3, 0 })
    {
        EXPECT_TRUE (press (panel, juce::KeyPress::tabKey));
        EXPECT_EQ (panel.getScope(), expected);
    }
}

TEST (SearchPanel, AnAudioUnitScopeAskedForOpensAllWhereThereAreNone)
{
    // The constructor replaces the Audio Unit scope by All here, whereas applyScope (2) takes it
    // as it is.
    SearchPanel panel (searchEntriesForTests(), 2, false, {});
    EXPECT_EQ (panel.getScope(), 0);
}

TEST (SearchPanel, InstrumentsHaveNoDefaultButtonAndTabGoesAllVst3)
{
    SearchPanel panel ({ { 0x40000007, "Synth", "Acme", "Synth", 3 } }, 0, true, {});
    juce::StringArray texts;
    for (auto* b : panel.getScopeButtons())
        texts.add (b->getButtonText());
    EXPECT_EQ (texts.joinIntoString (","), "All,VST3");

    juce::StringArray spoken;
    // The sink refers to the local spoken, so it is removed again below before the test ends.
    setAnnouncementSink ([&spoken] (const juce::String& text, bool) { spoken.add (text); });
    for (int expected : { 3, 0 })
    {
        EXPECT_TRUE (press (panel, juce::KeyPress::tabKey));
        EXPECT_EQ (panel.getScope(), expected);
    }
    setAnnouncementSink (nullptr);

    // Announcements go out only while a screen reader runs.
    if (! isScreenReaderActive())
    {
        EXPECT_TRUE (spoken.isEmpty());
    }

    // A scope that has no button (built-in effects) does not move.
    panel.applyScope (1);
    // Tab has no button to start from; the key still counts as used.
    EXPECT_TRUE (press (panel, juce::KeyPress::tabKey));
    EXPECT_EQ (panel.getScope(), 1);
}

TEST (SearchPanel, WithoutAMatchNothingIsSelectedAndReturnAndDownDoNothing)
{
    PanelInPopup rig;
    typeInto (*rig.panel, "zzz");
    EXPECT_TRUE (rig.panel->getShownRows().isEmpty());
    EXPECT_EQ (rig.panel->selectedRow(), -1);

    EXPECT_TRUE (press (*rig.panel, juce::KeyPress::downKey));
    EXPECT_EQ (rig.panel->selectedRow(), -1);
    rig.panel->textEditorReturnKeyPressed (rig.panel->getSearchField());
    // Picks and closing are posted, so the loop runs for a while; otherwise an unwanted one would
    // go unnoticed.
    runMessageLoopFor (50);
    EXPECT_NE (rig.popup, nullptr) << "the popup stays open";
    EXPECT_TRUE (rig.picks.empty());
}

TEST (SearchPanel, EscapeClosesWithoutPickAndAPickRunsAfterThePopupIsGone)
{
    {
        PanelInPopup rig;
        rig.panel->textEditorEscapeKeyPressed (rig.panel->getSearchField());
        EXPECT_TRUE (runMessageLoopUntil ([&] { return rig.popup == nullptr; }, 2000));
        runMessageLoopFor (30);
        EXPECT_TRUE (rig.picks.empty());
    }
    {
        PanelInPopup rig;
        // The rows are Reverb, then Big Verb; Down moves to the second, whose id is 0x40000003.
        typeInto (*rig.panel, "reverb");
        press (*rig.panel, juce::KeyPress::downKey);
        rig.panel->textEditorReturnKeyPressed (rig.panel->getSearchField());
        EXPECT_TRUE (rig.picks.empty()) << "posted, not called at once";
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! rig.picks.empty(); }, 2000));
        EXPECT_EQ (rig.picks, (std::vector<int> { 0x40000003 }));
        EXPECT_TRUE (rig.popupGoneAtPick);
    }
    {
        PanelInPopup rig (1);
        rig.panel->listBoxItemClicked (2, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, rig.panel, rig.panel,
                                                             juce::Time(), {}, juce::Time(), 1, false));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! rig.picks.empty(); }, 2000));
        EXPECT_EQ (rig.picks, (std::vector<int> { 3 }));   // Compander, Compressor, EQ
    }
}

TEST (SearchPanel, RowsAreNamedForScreenReadersAndTheLayoutFollowsTheMargins)
{
    SearchPanel panel (searchEntriesForTests(), 0, false, {});
    // The name, the kind and the details: maker and category joined by a dash, or just the one
    // that is there, as the next lines show.
    EXPECT_EQ (panel.getNameForRow (0), "Big Verb, VST3, Reverbs Inc   -   Reverb");
    EXPECT_EQ (panel.getNameForRow (3), "Compressor, Default, Dynamics");
    EXPECT_EQ (panel.getNameForRow (99), "");
    EXPECT_EQ (SearchPanel::detailText ({ 1, "x", "Maker", "", 3 }), "Maker");

    EXPECT_EQ (panel.getSearchField().getBounds(), juce::Rectangle<int> (8, 8, 444, 30));
    const auto& buttons = panel.getScopeButtons();
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (8, 46, 76, 26));
    // Buttons are 76 wide with a gap of 6, so the third starts at 8 + 2 * 82 = 172.
    EXPECT_EQ (buttons[2]->getBounds(), juce::Rectangle<int> (8 + 2 * 82, 46, 76, 26));
    EXPECT_EQ (buttons[1]->getTitle(), "Search in the built-in effects");
    EXPECT_EQ (buttons[1]->getTooltip(), "Search in the built-in effects");
    // The hint takes the bottom 18 pixels above the margin, from 514 on; the list fills 78 to 514,
    // a height of 436.
    EXPECT_EQ (panel.getList().getBounds(), juce::Rectangle<int> (8, 78, 444, 540 - 8 - 18 - 78));
    EXPECT_EQ (panel.getHint().getBounds(), juce::Rectangle<int> (8, 540 - 8 - 18, 444, 18));
    EXPECT_EQ (panel.getList().getRowHeight(), 42);
    EXPECT_FALSE (panel.getHint().isAccessible());
    EXPECT_EQ (panel.getSearchField().getTitle(), "Search plug-ins");

    // Too small: every part shrinks, none goes negative.
    panel.setSize (60, 40);
    // Plain subtraction would give 40 - 8 - 18 - 78 = -64 here.
    EXPECT_GE (panel.getList().getHeight(), 0);
    EXPECT_GE (buttons[0]->getWidth(), 0);
}

//==============================================================================
class SearchEntriesTest : public ViewsHostTest
{
};

TEST_F (SearchEntriesTest, TheHostOffersItsBuiltInEntriesAndTheVisiblePlugInsOfTheKind)
{
    const auto verb = viewsDescription ("Big Verb", "Reverbs Inc", false, "Fx|Reverb");
    const auto other = viewsDescription ("Old Verb", "Reverbs Inc", false, "Fx|Reverb", "AudioUnit");
    const auto synth = viewsDescription ("Synth", "Acme", true, "Instrument|Synth");
    add ({ verb, other, synth });
    host->setSearchEntries ({ { 5, "Reverb", "", "Time and space", 1 } });

    const auto effects = host->searchPanelEntries (false);
    ASSERT_EQ (effects.size(), 3u);
    EXPECT_EQ (effects[0].id, 5);
    juce::StringArray described;
    for (size_t i = 1; i < effects.size(); ++i)
        described.add (effects[i].name + "/" + effects[i].maker + "/" + effects[i].category + "/" + juce::String (effects[i].kind));
    // Sorted because only the built-in entry's place at the front is checked, not the order of the
    // plug-ins.
    described.sort (false);
    EXPECT_EQ (described.joinIntoString (","), "Big Verb/Reverbs Inc/Reverb/3,Old Verb/Reverbs Inc/Reverb/2");

    const auto instruments = host->searchPanelEntries (true);
    ASSERT_EQ (instruments.size(), 1u);
    EXPECT_EQ (instruments[0].id, idOf (synth));
    EXPECT_EQ (instruments[0].category, "Synth");

    // Switched off: gone from the search.
    host->setEnabled (verb, false);
    EXPECT_EQ (host->searchPanelEntries (false).size(), 2u);
}

} // namespace
} // namespace ondrel::test
