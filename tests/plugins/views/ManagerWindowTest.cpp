/*
 * Checks the plug-in manager: its table, its search field and the window around them. Most tests
 * ask the table's model directly for cell components or let it paint into an image, then run the
 * component's callback by hand and look at what the host says. The host holds the state, so a
 * change made in a cell must show up in the insert menu, in the search panel and in cells made
 * later. The last two tests go through the ui instead and follow one window as it is shown, hidden
 * and deleted.
 */
#include "plugins/views/ManagerWindow.h"

#include "ViewsTestSupport.h"

#include "MenuWalk.h"
#include "plugins/PluginCategories.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Wrap = ManagerContent::WrapModel;

// Three plug-ins and one failed file give a table of four rows: the plug-ins in rows 0 to 2 and
// the failed file in row 3.
class ManagerTest : public ViewsHostTest
{
protected:
    void SetUp() override
    {
        // The base has to go first, since the content is built on the host. The plug-ins and the
        // failed file are added before the content, so it starts with a full list.
        ViewsHostTest::SetUp();
        add ({ verb, synth, comp });
        host->knownList().addToBlacklist ("/plugins/Broken.vst3");
        content = std::make_unique<ManagerContent> (*host, host->formatManager(), host->knownList(), deadMansPedal());
    }

    void TearDown() override
    {
        // The content was built on the host and its list, so it goes before the base takes those
        // down.
        content.reset();
        ViewsHostTest::TearDown();
    }

    juce::File deadMansPedal() const { return host->folder().getChildFile ("ScanDeadMans.txt"); }
    juce::TableListBox& table() { return content->getPluginList().getTableListBox(); }

    /** The row of a plug-in in the list's own order. */
    int rowOf (const juce::PluginDescription& d)
    {
        // The table shows plug-ins in the order of getTypes(), so the index is also the row.
        // Comparing identifier strings tells apart plug-ins that share a name. A plug-in that is
        // not in the list gives -1.
        const auto types = host->knownList().getTypes();
        for (int i = 0; i < types.size(); ++i)
            if (types.getReference (i).createIdentifierString() == d.createIdentifierString())
                return i;
        return -1;
    }

    // Passing no existing component makes the model create a new one, which the caller then owns.
    // The result is null for a cell that has no component.
    std::unique_ptr<juce::Component> cell (int row, int column)
    {
        return std::unique_ptr<juce::Component> (content->getWrapModel().refreshComponentForCell (row, column, false, nullptr));
    }

    juce::PluginDescription verb = viewsDescription ("Big Verb", "Reverbs Inc", false, "Fx|Reverb");
    juce::PluginDescription synth = viewsDescription ("Tiny Synth", "Acme", true, "Instrument|Synth");
    // The one plug-in of another format; the tests of the type colours and of the search for
    // "audiounit" depend on it.
    juce::PluginDescription comp = viewsDescription ("Squash", "Acme", false, "Fx|Dynamics", "AudioUnit");
    std::unique_ptr<ManagerContent> content;
};

//==============================================================================
TEST_F (ManagerTest, TheTableHasOnTypeAndCategoryColumnsAndTheManagerIsLaidOut)
{
    auto& header = table().getHeader();
    ASSERT_GE (header.getNumColumns (true), 6);
    // An index is a position among the visible columns, an id names the column wherever it stands.
    // The On column is in front of JUCE's own name column, which has id 1, and Type comes right
    // after that.
    EXPECT_EQ (header.getColumnIdOfIndex (0, true), Wrap::onColumn);
    EXPECT_EQ (header.getColumnName (Wrap::onColumn), "On");
    EXPECT_EQ (header.getColumnWidth (Wrap::onColumn), 36);
    EXPECT_EQ (header.getColumnIdOfIndex (1, true), 1);
    EXPECT_EQ (header.getColumnIdOfIndex (2, true), Wrap::typeColumn);
    EXPECT_EQ (header.getColumnName (Wrap::typeColumn), "Type");
    EXPECT_EQ (header.getColumnWidth (Wrap::typeColumn), 60);
    EXPECT_EQ (header.getColumnName (Wrap::categoryColumn), "Category");
    EXPECT_EQ (header.getColumnWidth (Wrap::categoryColumn), 190);

    // The table has to use the wrapping model; otherwise the cells tested through it would not be
    // the ones on the screen.
    EXPECT_EQ (table().getModel(), &content->getWrapModel());
    EXPECT_EQ (table().getTitle(), "Plug-in list");
    EXPECT_EQ (content->getSearchField().getTitle(), "Search plug-ins");
    EXPECT_TRUE ((bool) content->getPluginList().getOptionsButton().getProperties()["menuFont"]);

    EXPECT_EQ (content->getWidth(), 1100);
    EXPECT_EQ (content->getHeight(), 700);
    // The field has margins of 6 at the sides and 4 above and below: 1100 - 12 = 1088 wide and 26
    // high. The list starts at 4 + 26 + 4 = 34 and takes the remaining 666.
    EXPECT_EQ (content->getSearchField().getBounds(), juce::Rectangle<int> (6, 4, 1088, 26));
    EXPECT_EQ (content->getPluginList().getBounds(), juce::Rectangle<int> (0, 34, 1100, 666));
    // In a window smaller than the margins the sizes stop at 0 instead of going negative. The top
    // strip takes all 20 pixels, which leaves the field 20 - 8 = 12 high and the list nothing.
    content->setSize (10, 20);
    EXPECT_EQ (content->getSearchField().getBounds(), juce::Rectangle<int> (6, 4, 0, 12));
    EXPECT_EQ (content->getPluginList().getBounds(), juce::Rectangle<int> (0, 20, 10, 0));
}

TEST_F (ManagerTest, TheScanSearchesTheHostsVst3Folders)
{
    // The list component has no properties file, so its scan takes the format's own
    // folders: the host's, never the machine's system-wide ones in a test run.
    juce::AudioPluginFormat* vst3 = nullptr;
    for (int i = 0; i < host->formatManager().getNumFormats(); ++i)
        if (host->formatManager().getFormat (i)->getName() == "VST3")
            vst3 = host->formatManager().getFormat (i);

    ASSERT_NE (vst3, nullptr);
    auto scanned = vst3->getDefaultLocationsToSearch();
    auto wanted = PluginHost::vst3SearchPath();
    // Folders that lie inside another listed folder are dropped on both sides, so that the two
    // counts can be compared.
    scanned.removeRedundantPaths();
    wanted.removeRedundantPaths();
    ASSERT_EQ (scanned.getNumPaths(), wanted.getNumPaths());
    // The file need not exist, as only its path is compared. With false the folder itself has to
    // be listed; a parent of it would not do.
    for (int i = 0; i < wanted.getNumPaths(); ++i)
        EXPECT_TRUE (scanned.isFileInPath (wanted[i].getChildFile ("Any.vst3"), false)) << wanted[i].getFullPathName();
}

TEST_F (ManagerTest, UntickingOnHidesThePlugInFromMenuAndSearchAndDimsItsRow)
{
    const int row = rowOf (verb);
    auto toggleCell = cell (row, Wrap::onColumn);
    auto* toggle = dynamic_cast<juce::ToggleButton*> (toggleCell.get());
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_EQ (toggle->getTitle(), "Big Verb enabled");
    EXPECT_EQ ((int) toggle->getProperties()["row"], row);

    // The image starts fully transparent, so alpha 0 at the probed pixel means that nothing was
    // filled there. Any fill over the whole cell shows up in it.
    const auto paintedCell = [&] (int column)
    {
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        content->getWrapModel().paintCell (g, row, column, 40, 20, false);
        return image.getPixelAt (39, 0);   // a corner no text reaches
    };

    EXPECT_EQ (paintedCell (5).getAlpha(), 0);
    // The state is changed silently and the callback is then run by hand, so the handler runs
    // once, as after a real click.
    toggle->setToggleState (false, juce::dontSendNotification);
    toggle->onClick();

    EXPECT_FALSE (host->isEnabled (verb));
    // The host's ids, the insert menu and the search panel are checked one by one, since each of
    // them could offer the plug-in.
    EXPECT_EQ (host->visibleEffectIds().count (idOf (verb)), 0u);
    juce::PopupMenu menu;
    ui->addInsertMenuItems (menu, false, nullptr, 1);
    EXPECT_EQ (findItem (menu, idOf (verb)), nullptr);
    for (const auto& e : host->searchPanelEntries (false))
        EXPECT_NE (e.id, idOf (verb));

    // The dimming is a see-through colour over the cell: 0x99 is 153 of 255, or 60 percent. Red
    // and blue may be off by 1, because the image stores colours multiplied by their alpha and
    // reading them back rounds.
    const auto isDimming = [] (juce::Colour c)
    {
        return c.getAlpha() == 0x99 && std::abs (c.getRed() - 0x33) <= 1 && std::abs (c.getBlue() - 0x38) <= 1;
    };
    EXPECT_TRUE (isDimming (paintedCell (5))) << paintedCell (5).toString();
    EXPECT_TRUE (isDimming (paintedCell (1))) << paintedCell (1).toString();
    EXPECT_EQ (paintedCell (Wrap::onColumn).getAlpha(), 0) << "the toggle's column is not dimmed";

    // Ticked again: back.
    toggle->setToggleState (true, juce::dontSendNotification);
    toggle->onClick();
    EXPECT_EQ (host->visibleEffectIds().count (idOf (verb)), 1u);
}

TEST_F (ManagerTest, APlugInWithoutAudioBusesIsListedDimmedWithItsToggleOffAndNeverOffered)
{
    auto arp = viewsDescription ("Arp", "Acme", false, "Fx");
    // Without any channels the plug-in cannot process audio in a slot, although its category calls
    // it an effect.
    arp.numInputChannels = arp.numOutputChannels = 0;
    add ({ arp });
    // The content already exists when this plug-in is added, so the table is told to count its
    // rows again.
    content->getPluginList().getTableListBox().updateContent();
    const int row = rowOf (arp);
    ASSERT_GE (row, 0);

    auto toggleCell = cell (row, Wrap::onColumn);
    auto* toggle = dynamic_cast<juce::ToggleButton*> (toggleCell.get());
    ASSERT_NE (toggle, nullptr);
    // The toggle is disabled as well as off, because ticking it could not make the plug-in usable.
    // The host's own setting stays "enabled", as checked further down.
    EXPECT_FALSE (toggle->isEnabled());
    EXPECT_FALSE (toggle->getToggleState());
    EXPECT_EQ (toggle->getTooltip(), "Not usable as an insert: this plug-in has no audio inputs or outputs.");

    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        // The block ends the Graphics before the pixel is read.
        juce::Graphics g (image);
        content->getWrapModel().paintCell (g, row, 5, 40, 20, false);
    }
    EXPECT_EQ (image.getPixelAt (39, 0).getAlpha(), 0x99) << "dimmed";

    EXPECT_TRUE (host->isEnabled (arp)) << "not switched off: it is simply never offered";
    EXPECT_EQ (host->visibleEffectIds().count (idOf (arp)), 0u);
    juce::PopupMenu menu;
    ui->addInsertMenuItems (menu, false, nullptr, 1);
    EXPECT_EQ (findItem (menu, idOf (arp)), nullptr);
    for (const auto& e : host->searchPanelEntries (false))
        EXPECT_NE (e.id, idOf (arp));
}

TEST_F (ManagerTest, APlugInKeptOffSaysSoOnItsToggle)
{
    host->keepOff (verb.createIdentifierString());
    auto toggleCell = cell (rowOf (verb), Wrap::onColumn);
    auto* toggle = dynamic_cast<juce::ToggleButton*> (toggleCell.get());
    ASSERT_NE (toggle, nullptr);
    // Unlike a plug-in without audio, one that is kept off can be brought back, so its toggle
    // stays usable.
    EXPECT_TRUE (toggle->isEnabled());
    EXPECT_FALSE (toggle->getToggleState());
    EXPECT_EQ (toggle->getTooltip(), "Kept off: this plug-in stopped Ondrel Quen. Slots keep it bypassed with their "
                                     "settings; tick to load it again.");
    toggle->setToggleState (true, juce::dontSendNotification);
    toggle->onClick();
    // One tick has to do both: take away the kept-off mark and leave the plug-in enabled.
    EXPECT_FALSE (host->isKeptOff (verb));
    EXPECT_TRUE (host->isEnabled (verb));
}

TEST_F (ManagerTest, TheTypeColumnIsColouredByFormat)
{
    struct TypeRow { const juce::PluginDescription* plugin; juce::uint32 colour; };
    for (const auto& r : { TypeRow { &verb, 0xff70a0e0 }, TypeRow { &comp, 0xffe09040 } })
    {
        juce::Image image (juce::Image::ARGB, 60, 20, true);
        juce::Graphics g (image);
        content->getWrapModel().paintCell (g, rowOf (*r.plugin), Wrap::typeColumn, 60, 20, false);
        bool found = false;
        // The text may fall anywhere in the cell, so the pixels are searched until one has the
        // exact colour. Half-covered edge pixels do not count, because their alpha is lower than
        // the ff asked for.
        for (int y = 0; y < 20 && ! found; ++y)
            for (int x = 0; x < 60 && ! found; ++x)
                found = image.getPixelAt (x, y) == juce::Colour (r.colour);
        EXPECT_TRUE (found) << r.plugin->name;
    }
}

TEST_F (ManagerTest, TheCategoryBoxListsAutomaticAndTheKindsCategoriesAndSetsOrRemovesTheUsersOne)
{
    const int row = rowOf (verb);
    auto boxCell = cell (row, Wrap::categoryColumn);
    auto* box = dynamic_cast<juce::ComboBox*> (boxCell.get());
    ASSERT_NE (box, nullptr);
    // The text in brackets is the category worked out from the plug-in's own "Fx|Reverb", so the
    // user sees what "Automatic" stands for.
    EXPECT_EQ (box->getItemText (0), "Automatic (Reverb)");
    EXPECT_EQ (box->getNumItems(), 1 + pluginEffectCategories().size());
    // Item ids start at 1 for "Automatic", so the category at index i has id i + 2: the first one,
    // index 0, is item 2.
    EXPECT_EQ (box->getItemId (1), 2);
    EXPECT_EQ (box->getItemText (1), pluginEffectCategories()[0]);
    EXPECT_EQ (box->getSelectedId(), 1);
    EXPECT_EQ (box->getTitle(), "Big Verb category");

    // A category chosen: the user's category.
    const int delayIndex = pluginEffectCategories().indexOf ("Delay");
    ASSERT_GE (delayIndex, 0);
    box->setSelectedId (delayIndex + 2, juce::dontSendNotification);
    box->onChange();
    EXPECT_TRUE (host->hasCategoryOverride (verb));
    EXPECT_EQ (host->categoryFor (verb), "Delay");
    // Filling the box again from the host shows that the choice was stored there and was not just
    // left over in the box.
    content->getWrapModel().categoryChoice (row, verb, box);
    EXPECT_EQ (box->getSelectedId(), delayIndex + 2);

    // "Automatic": removed.
    box->setSelectedId (1, juce::dontSendNotification);
    box->onChange();
    EXPECT_FALSE (host->hasCategoryOverride (verb));

    // A category of the user's own that is not a category name: item 100, kept when chosen.
    host->setCategory (verb, "Shimmer Things");
    content->getWrapModel().categoryChoice (row, verb, box);
    EXPECT_EQ (box->getSelectedId(), Wrap::customCategoryItem);
    EXPECT_EQ (box->getText(), "Shimmer Things");
    // Choosing the item that is already selected must keep the user's own name; it must not be
    // taken for "Automatic" or for one of the listed categories.
    box->onChange();
    EXPECT_EQ (host->categoryFor (verb), "Shimmer Things");

    // An instrument gets the instrument categories.
    auto synthBox = cell (rowOf (synth), Wrap::categoryColumn);
    auto* instrumentBox = dynamic_cast<juce::ComboBox*> (synthBox.get());
    ASSERT_NE (instrumentBox, nullptr);
    EXPECT_EQ (instrumentBox->getNumItems(), 1 + pluginInstrumentCategories().size());
    EXPECT_EQ (instrumentBox->getItemText (0), "Automatic (Synth)");
}

TEST_F (ManagerTest, RowsOfFailedFilesGetNoToggleAndNoBoxAndComponentsAreReused)
{
    // Failed files come after all plug-ins, so the number of types is also the row of the first
    // one.
    const int failedRow = host->knownList().getNumTypes();
    ASSERT_EQ (content->getWrapModel().getNumRows(), failedRow + 1);
    EXPECT_EQ (cell (failedRow, Wrap::onColumn), nullptr);
    EXPECT_EQ (cell (failedRow, Wrap::categoryColumn), nullptr);
    // Column 1 has no component of its own; its text is painted.
    EXPECT_EQ (cell (0, 1), nullptr);

    // An existing component of the right kind is rebound, one of the wrong kind replaced.
    auto* toggle = content->getWrapModel().refreshComponentForCell (0, Wrap::onColumn, false, nullptr);
    // Giving a component to the model hands it over: the model returns the same one for further
    // use or gets rid of it. The row property has to follow, or the toggle would still stand for
    // row 0.
    EXPECT_EQ (content->getWrapModel().refreshComponentForCell (1, Wrap::onColumn, false, toggle), toggle);
    EXPECT_EQ ((int) toggle->getProperties()["row"], 1);
    // The toggle is gone after this call and must not be used again.
    auto* box = content->getWrapModel().refreshComponentForCell (1, Wrap::categoryColumn, false, toggle);
    EXPECT_NE (dynamic_cast<juce::ComboBox*> (box), nullptr);
    // The failed row needs no component, so the box is given up here and nothing is left for the
    // test to delete.
    EXPECT_EQ (content->getWrapModel().refreshComponentForCell (failedRow, Wrap::categoryColumn, false, box), nullptr);
}

TEST_F (ManagerTest, TheSearchJumpsToTheNextMatchAndReturnGoesOn)
{
    auto& field = content->getSearchField();
    const auto typeText = [&] (const juce::String& text)
    {
        // With false the field sends no change message, so the search is started by hand on the
        // next line and runs once.
        field.setText (text, false);
        content->findNextMatch();
    };

    field.setText ("acme", false);
    // With nothing selected the search begins at the top of the list.
    content->getPluginList().getTableListBox().deselectAllRows();
    // As the field's listener does: a new text starts again from the selection.
    content->findNextMatch();
    const int first = table().getSelectedRow();
    ASSERT_GE (first, 0);
    const auto types = host->knownList().getTypes();
    EXPECT_EQ (types[first].manufacturerName, "Acme");

    content->findNextMatch();
    const int second = table().getSelectedRow();
    EXPECT_NE (second, first);
    EXPECT_EQ (types[second].manufacturerName, "Acme");
    // Two plug-ins are by Acme, so the third search has to pass the end of the list and come back
    // to the first.
    content->findNextMatch();
    EXPECT_EQ (table().getSelectedRow(), first) << "round again";

    // The format and the plug-in's own category count; every word must match.
    typeText ("audiounit");
    // Upper and lower case make no difference: "audiounit" finds the format "AudioUnit".
    EXPECT_EQ (table().getSelectedRow(), rowOf (comp));
    // The two words match different fields, the category and the name, and their order does not
    // matter.
    typeText ("instrument tiny");
    EXPECT_EQ (table().getSelectedRow(), rowOf (synth));

    // No match: the selection stays.
    typeText ("nothing here");
    EXPECT_EQ (table().getSelectedRow(), rowOf (synth));
}

TEST_F (ManagerTest, AListThatCouldNotBeReadIsNamedAtTheTopOnce)
{
    // Taken down from the outside in: the content and the ui both use the host, so it goes last.
    content.reset();
    ui.reset();
    host.reset();
    // The list the host wrote on the disk (the file writer writes it) before it is spoilt.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // This host is there just to name the file. The one that is to notice the damage is made
    // afterwards, so that it reads the spoilt text.
    ASSERT_TRUE (PluginHost (PluginHost::Options()).knownListFile().replaceWithText ("not xml"));
    host = std::make_unique<PluginHost> (PluginHost::Options());
    host->ensureLoaded();
    ui = std::make_unique<PluginHostUi> (*host);

    ui->showManager (nullptr);
    auto* window = dynamic_cast<ManagerWindow*> (ui->managerWindowComponent());
    ASSERT_NE (window, nullptr);
    auto* shown = window->getContent();
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->getNotice().isVisible());
    EXPECT_EQ (shown->getNotice().getText(), "The plug-in list could not be read; scan again.");
    // The notice takes the top 26 pixels, and the field's usual margin of 4 follows below it.
    EXPECT_EQ (shown->getSearchField().getY(), 26 + 4);

    // Closing only hides the window. That is why shown can still be used after the second
    // showManager(), which has to clear the notice.
    window->closeButtonPressed();
    ui->showManager (nullptr);
    EXPECT_FALSE (shown->getNotice().isVisible());
    delete window;
}

TEST_F (ManagerTest, OneWindowShownAgainWithItsSearchTextAndCtrlWHidesIt)
{
    ui->showManager (nullptr);
    auto* window = dynamic_cast<ManagerWindow*> (ui->managerWindowComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Plug-In Manager");
    EXPECT_TRUE (window->isVisible());
    window->getContent()->getSearchField().setText ("verb", false);

    // hides is both the expected result of keyPressed() and the sign that the window is gone from
    // the screen afterwards.
    struct KeyRow { juce::KeyPress key; bool hides; };
    // Ctrl is needed and Alt must not be held, while Shift and a capital W make no difference.
    const KeyRow rows[] = {
        { juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('w', {}, 'w'), false },
        { juce::KeyPress ('W', juce::ModifierKeys::ctrlModifier, 0), true },
        { juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), true },
    };

    for (const auto& row : rows)
    {
        // The row before may have hidden the window, so each row shows it again and expects the
        // same object, not a new one.
        ui->showManager (nullptr);
        EXPECT_EQ (ui->managerWindowComponent(), window);
        EXPECT_EQ (window->keyPressed (row.key), row.hides) << row.key.getTextDescription();
        EXPECT_EQ (window->isVisible(), ! row.hides) << row.key.getTextDescription();
    }

    ui->showManager (nullptr);
    EXPECT_EQ (ui->managerWindowComponent(), window);
    EXPECT_TRUE (window->isVisible());
    // The text was typed before the window was hidden several times; it is still there because the
    // window was kept.
    EXPECT_EQ (window->getContent()->getSearchField().getText(), "verb");
    delete window;
    // The window can be deleted from outside, and the ui must then forget it instead of keeping a
    // dangling pointer.
    EXPECT_EQ (ui->managerWindowComponent(), nullptr);
}

} // namespace
} // namespace ondrel::test
