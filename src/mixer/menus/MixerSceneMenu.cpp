// The scene menu, at the scene box and in the File menu: recall, new, duplicate,
// delete, rename, the two imports and Save as Template.

#include "mixer/MainComponent.h"

#include "core/Translation.h"

namespace ondrel
{
namespace
{
// Room for 600 scenes; index 0 is item 100. The menu lists no scene beyond that, so recall ids
// cannot run into the import ids.
constexpr int firstSceneItem = 100, lastSceneItem = 699;
// Room for 300 scenes, with index 0 as item 700.
constexpr int firstImportItem = 700, lastImportItem = 999;

// Must stay below 100, where the scene ids begin, and different from 0, the result of a dismissed
// menu.
enum SceneMenuItem
{
    newSceneItem = 1,
    duplicateSceneItem = 2,
    deleteSceneItem = 3,
    renameSceneItem = 4,
    saveTemplateItem = 5,
    importScenesItem = 6
};

/** The scene's number and name, as the scene menu lists it. */
juce::String sceneItemText (int index, const juce::String& name)
{
    return juce::String (index + 1) + "  " + name;
}
} // namespace

//==============================================================================
juce::PopupMenu MainComponent::buildSceneMenu()
{
    juce::PopupMenu menu;
    const int count = (int) scenes.size();

    for (int i = 0; i < count && firstSceneItem + i <= lastSceneItem; ++i)
        menu.addItem (firstSceneItem + i, sceneItemText (i, scenes[(size_t) i].name), true, i == activeSceneIndex);

    menu.addSeparator();
    menu.addItem (newSceneItem, translate ("New Scene"));
    menu.addItem (duplicateSceneItem, translate ("Duplicate Scene"));
    // Stays disabled for the last remaining scene.
    menu.addItem (deleteSceneItem, translate ("Delete Scene"), count >= 2);
    menu.addItem (renameSceneItem, translate ("Rename Scene"));
    menu.addSeparator();
    menu.addItem (importScenesItem, translate ("Import Scene..."));

    juce::PopupMenu others;
    // The active scene is skipped but the others keep their index: with the second of three scenes
    // active, the ids are 700 and 702.
    for (int i = 0; i < count && firstImportItem + i <= lastImportItem; ++i)
        if (i != activeSceneIndex)
            others.addItem (firstImportItem + i, sceneItemText (i, scenes[(size_t) i].name));

    menu.addSubMenu (translate ("Import from other scene"), others, count >= 2);
    menu.addItem (saveTemplateItem, translate ("Save as Template"));
    return menu;
}

// Imports are tested first, because the recall test at the end has no upper bound and would take
// item 700 for scene index 600.
void MainComponent::runSceneMenuItem (int itemId)
{
    if (itemId >= firstImportItem && itemId <= lastImportItem)
    {
        importChannelsFromScene (itemId - firstImportItem);
        return;
    }

    switch (itemId)
    {
        case newSceneItem:       newScene(); return;
        case duplicateSceneItem: duplicateActiveScene(); return;
        case deleteSceneItem:    confirmDeleteScene (activeSceneIndex); return;
        case renameSceneItem:    showRenameSceneDialog (-1); return;
        case saveTemplateItem:   saveSceneAsTemplate(); return;
        case importScenesItem:   importScenes(); return;
        default:                 break;
    }

    // Ids below 100 that the switch did not know, 0 among them, end here without effect.
    if (itemId >= firstSceneItem)
        recallScene (itemId - firstSceneItem);
}

} // namespace ondrel
