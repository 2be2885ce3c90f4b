/*
 * Drives the real mixer's scene menu and its scene imports, with a fake presenter standing in for
 * the dialogs. Each test loads a scene list through setScenes, then either reads the built menu as
 * flat rows or runs a menu id and checks the mixer together with the dialogs that were recorded.
 * Menu ids carry the meaning: 1 to 6 are operations, 100 plus an index recalls a scene, and 700
 * plus an index imports channels from one. The import tests first write a project file into the
 * temporary home and then answer the file chooser with it.
 */
#include "../mixer/MixerTestRig.h"
#include "FakeProjectHost.h"
#include "MenuWalk.h"
#include "ManualClock.h"

#include "core/PropertyList.h"
#include "project/SceneState.h"

namespace
{
using namespace ondrel;
using namespace ondrel::test;

// The parts of a menu item the tests compare. They are copied out, so rows stay valid after the
// iterator has moved on or the menu is gone.
struct MenuRow
{
    int id;
    juce::String text;
    bool enabled, ticked, subMenu;
};

// Flattens one level of a menu. Separators are dropped, so row numbers count real items only, and
// a submenu appears as a single row with subMenu set; its contents need a second call on the
// submenu itself.
std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            rows.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.subMenu != nullptr });
    }
    return rows;
}

/** The scene menu and the imports of the real mixer, its dialogs answered by the test. */
class MixerSceneMenuTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        // The base set-up has to run first, since the mixer is built in the environment it
        // prepares.
        mixer = makeStoppedMixer (clock);
        // Delayed callbacks are dropped, so no later work can change the mixer behind a test's
        // checks.
        mixer->callAfterDelay = [] (int, std::function<void()>) {};
        auto fake = std::make_unique<FakeDialogs>();
        // The raw pointer is taken before ownership moves to the mixer; it is valid only as long
        // as the mixer keeps this presenter.
        dialogs = fake.get();
        mixer->dialogPresenter = std::move (fake);
    }

    void TearDown() override
    {
        // The mixer goes before the base class takes down the environment it was built in. From
        // here on dialogs points to nothing usable.
        mixer.reset();
        MixerTest::TearDown();
    }

    // Replaces the scene list directly, without the mixer's own scene operations. All scenes get
    // the same captured state, so they differ only in name and recalling one brings back the mixer
    // as it was at this call. The index must fit the list, for it is stored unchecked.
    void setScenes (const juce::StringArray& names, int active)
    {
        mixer->scenes.clear();
        const auto state = captureMixerState (*mixer, true);
        for (const auto& name : names)
            mixer->scenes.push_back ({ name, state });
        mixer->activeSceneIndex = active;
    }

    ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
    FakeDialogs* dialogs = nullptr;
};

//==============================================================================
TEST_F (MixerSceneMenuTest, ListsTheScenesThenTheOperations)
{
    setScenes ({ "Intro", "Live", "" }, 1);
    const auto menu = mixer->buildSceneMenu();

    const auto rows = rowsOf (menu);
    // Scene ids are 100 plus the index while the label counts from 1, so index 1 gives id 101 and
    // "2  Live". A scene without a name keeps its number and the two spaces. The submenu row has
    // id 0 because it only opens further items.
    const std::vector<std::pair<int, juce::String>> expected = {
        { 100, "1  Intro" }, { 101, "2  Live" }, { 102, "3  " },
        { 1, "New Scene" }, { 2, "Duplicate Scene" }, { 3, "Delete Scene" }, { 4, "Rename Scene" },
        { 6, "Import Scene..." }, { 0, "Import from other scene" }, { 5, "Save as Template" },
    };
    ASSERT_EQ (rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].id, expected[i].first) << i;
        EXPECT_EQ (rows[i].text, expected[i].second) << i;
        EXPECT_TRUE (rows[i].enabled) << i;
        // The tick follows the active scene alone: index 1 was set active, so 101 is the one row
        // that may carry it.
        EXPECT_EQ (rows[i].ticked, rows[i].id == 101) << i;
    }
    EXPECT_TRUE (rows[8].subMenu);

    const auto* others = findSubMenu (menu, "Import from other scene");
    ASSERT_NE (others, nullptr);
    const auto otherRows = rowsOf (*others);
    // The active scene is left out but the others keep ids made from their own index. With index 1
    // active the ids are 700 and 702, not 700 and 701, so an id leads back to its scene without
    // knowing which one was skipped.
    ASSERT_EQ (otherRows.size(), 2u);
    EXPECT_EQ (otherRows[0].id, 700);
    EXPECT_EQ (otherRows[0].text, "1  Intro");
    EXPECT_EQ (otherRows[1].id, 702);
    EXPECT_EQ (otherRows[1].text, "3  ");
}

TEST_F (MixerSceneMenuTest, WithOneSceneDeleteAndTheChannelImportAreOff)
{
    setScenes ({ "Only" }, 0);
    for (const auto& row : rowsOf (mixer->buildSceneMenu()))
    {
        // The submenu row is recognised by its text because its id of 0 is no operation's id.
        // Deleting and importing both need a second scene; everything else must stay enabled.
        const bool off = row.id == 3 || row.text == "Import from other scene";
        EXPECT_EQ (row.enabled, ! off) << row.text;
    }
}

TEST_F (MixerSceneMenuTest, AtMostSixHundredScenesAndThreeHundredImportItems)
{
    juce::StringArray names;
    // One scene more than the 600 ids from 100 to 699 can hold. A further item would get id 700,
    // which already means an import from the first scene.
    for (int i = 0; i < 601; ++i)
        names.add ("S" + juce::String (i));
    setScenes (names, 0);

    const auto menu = mixer->buildSceneMenu();
    int sceneItems = 0;
    for (const auto& row : rowsOf (menu))
        if (row.id >= 100)
        {
            ++sceneItems;
            EXPECT_LE (row.id, 699);
        }
    EXPECT_EQ (sceneItems, 600);

    const auto importRows = rowsOf (*findSubMenu (menu, "Import from other scene"));
    // The limit applies to the scene index, not to the number of entries. Indexes 0 to 299 map to
    // 700 to 999, and skipping active index 0 leaves 299 items instead of pulling in index 300.
    ASSERT_EQ (importRows.size(), 299u);   // ids 700 .. 999, the active scene left out
    EXPECT_EQ (importRows.front().id, 701);
    EXPECT_EQ (importRows.back().id, 999);
}

// The steps build on each other: every operation acts on the scene the previous one left active,
// so their order cannot be changed without changing the expected names and counts.
TEST_F (MixerSceneMenuTest, EachItemRunsItsOperation)
{
    setScenes ({ "Intro", "Live", "Outro" }, 1);

    mixer->runSceneMenuItem (102);
    EXPECT_EQ (mixer->activeSceneIndex, 2);
    mixer->runSceneMenuItem (102);   // the active scene again: recalled once more
    EXPECT_EQ (mixer->activeSceneIndex, 2);

    mixer->runSceneMenuItem (2);
    ASSERT_EQ (mixer->scenes.size(), 4u);
    EXPECT_EQ (mixer->scenes[3].name, "Outro copy");
    // The copy goes right after the active scene and becomes active itself. Outro was at index 2,
    // so the copy lands at 3.
    EXPECT_EQ (mixer->activeSceneIndex, 3);

    mixer->runSceneMenuItem (3);
    // The question is left unanswered, so nothing is deleted and the copy is still the active
    // scene for the rename below.
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts.back().message, "Delete scene \"Outro copy\"?");

    mixer->runSceneMenuItem (4);
    ASSERT_EQ (dialogs->names.size(), 1u);
    EXPECT_EQ (dialogs->names.back().title, "Rename Scene");
    EXPECT_EQ (dialogs->names.back().text, "Outro copy");

    mixer->runSceneMenuItem (5);
    ASSERT_EQ (dialogs->names.size(), 2u);
    EXPECT_EQ (dialogs->names.back().title, "Save as Template");

    mixer->runSceneMenuItem (6);
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers.back().title, "Import scenes from a project file");

    mixer->runSceneMenuItem (700);
    ASSERT_EQ (dialogs->componentDialogs.size(), 1u);
    EXPECT_EQ (dialogs->componentDialogs.back().message, "Tick the channels to import from \"Intro\" into this scene:");

    // Ids that name nothing do nothing.
    const auto scenesBefore = mixer->scenes.size();
    // The ids lie just outside the valid groups: 7 follows the last operation, 99 precedes the
    // first scene, and 113 would be scene index 13 where only 0 to 3 exist. 0 is also what JUCE
    // reports for a menu closed without a choice.
    for (int id : { 0, 7, 50, 99, 103 + 10 })
        mixer->runSceneMenuItem (id);
    EXPECT_EQ (mixer->scenes.size(), scenesBefore);
    EXPECT_EQ (mixer->activeSceneIndex, 3);
    EXPECT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->names.size(), 2u);
    EXPECT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->componentDialogs.size(), 1u);
}

TEST_F (MixerSceneMenuTest, TheFileMenuCarriesTheSceneMenuApartFromItsOwnItems)
{
    setScenes ({ "Intro", "Live" }, 0);
    const auto file = mixer->buildFileMenu();
    const auto* scene = findSubMenu (file, "Scene");
    ASSERT_NE (scene, nullptr);

    const auto rows = rowsOf (*scene);
    ASSERT_FALSE (rows.empty());
    // Inside the file menu every checked scene id is shifted by one offset, which keeps it apart
    // from the file menu's own ids; running a choice takes the offset off again, so 101 recalls
    // index 1 and 6 opens the import chooser.
    EXPECT_EQ (rows.front().id, MainComponent::fileMenuSceneIdOffset + 100);
    EXPECT_TRUE (rows.front().ticked);

    mixer->runFileMenuChoice (MainComponent::fileMenuSceneIdOffset + 101);
    EXPECT_EQ (mixer->activeSceneIndex, 1);
    mixer->runFileMenuChoice (MainComponent::fileMenuSceneIdOffset + 6);
    EXPECT_EQ (dialogs->choosers.size(), 1u);
}

//==============================================================================
juce::var stateOfStrips (const juce::String& stripsJson)
{
    // The strips text is spliced in as it is and must be a valid JSON array, since JUCE's parse
    // returns a void var on malformed text.
    return juce::JSON::parse ("{\"strips\": " + stripsJson + ", \"tempo\": 97}");
}

juce::var sceneOf (const juce::String& name, const juce::var& state)
{
    // The var returned below takes over the reference-counted object, so it is not deleted by
    // hand.
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    object->setProperty ("state", state);
    return juce::var (object);
}

TEST_F (MixerSceneMenuTest, ImportSceneAddsTheTickedScenesWithoutTouchingTheLiveMixer)
{
    setScenes ({ "Live" }, 0);
    const int strips = mixer->strips.size();

    auto* root = new juce::DynamicObject();
    // The imported scene shares its name with the existing one and holds a strip the live mixer
    // need not have, so the checks can see both the renaming to "Live 2" and that no strip was
    // added.
    root->setProperty ("scenes", juce::Array<juce::var> { sceneOf ("Live", stateOfStrips ("[{\"type\": 0, \"index\": 7}]")) });
    const auto file = tempHome.home().getChildFile ("other.ondquen");
    ASSERT_TRUE (writePlistFile (file, juce::var (root)));

    mixer->runSceneMenuItem (6);
    dialogs->answerChooser (file);
    ASSERT_EQ (dialogs->componentDialogs.size(), 1u);
    // The test changes no tick before confirming, so the file's one scene has to be ticked from
    // the start.
    dialogs->answerComponents (1);

    ASSERT_EQ (mixer->scenes.size(), 2u);
    EXPECT_EQ (mixer->scenes[1].name, "Live 2");
    EXPECT_EQ (mixer->activeSceneIndex, 0);
    EXPECT_EQ (mixer->strips.size(), strips);
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_EQ (mixer->sceneBox.getItemText (mixer->sceneBox.getNumItems() - 1), "Live 2");
}

TEST_F (MixerSceneMenuTest, TheFileMenuImportsAFullEditionProjectAsAnUntitledOne)
{
    // A file name and a clean state are set first, so the checks at the end can tell that the
    // import cleared the one and raised the other.
    mixer->currentFile = tempHome.home().getChildFile ("mine.ondquen");
    mixer->documentDirty = false;

    mixer->runFileMenuChoice (208);
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, "Import a Ondrel file");
    EXPECT_EQ (dialogs->choosers[0].patterns, "*.ondrel");

    auto* root = new juce::DynamicObject();
    // The second scene is marked active, so the live mixer must end up with Music's strips: type 0
    // index 2 as audio and type 4 as the master.
    root->setProperty ("activeScene", 1);
    root->setProperty ("scenes", juce::Array<juce::var> {
        sceneOf ("Talk", stateOfStrips ("[{\"type\": 0, \"index\": 1}, {\"type\": 0, \"index\": 3}]")),
        sceneOf ("Music", stateOfStrips ("[{\"type\": 0, \"index\": 2, \"name\": \"Deck\"}, {\"type\": 4, \"index\": 1}]")) });
    const auto file = tempHome.home().getChildFile ("show.ondrel");
    ASSERT_TRUE (writePlistFile (file, juce::var (root)));
    dialogs->answerChooser (file);

    ASSERT_EQ (mixer->scenes.size(), 2u);
    EXPECT_EQ (mixer->scenes[0].name, "Talk");
    EXPECT_EQ (mixer->activeSceneIndex, 1);
    // The reset mixer's channels are on their way out; the scene's two stay.
    juce::Array<ChannelStrip*> staying;
    // Removed strips can still be in the list when the import returns, so counting the list as it
    // stands would include them; the flag separates them.
    for (auto* strip : mixer->strips)
        if (! strip->engineChannel.removed.load())
            staying.add (strip);
    ASSERT_EQ (staying.size(), 2);
    EXPECT_EQ (staying[0]->getType(), ChannelStrip::ChannelType::audio);
    EXPECT_EQ (staying[0]->getIndex(), 2);
    EXPECT_EQ (staying[1]->getType(), ChannelStrip::ChannelType::master);

    EXPECT_EQ (mixer->currentFile, juce::File());
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_FALSE (mixer->canUndo());
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts[0].message, "2 scenes imported from \"show.ondrel\"");
}
} // namespace
