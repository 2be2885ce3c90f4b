/*
 * Checks the preset popup in two halves, since no menu is opened here: build turns a preset box
 * into menu items, and handleResult takes the id that a closed menu would return. Which rows and
 * zones exist depends on the callbacks set on the box, and the rig logs each callback so that a
 * test can compare what ran. Results are handled later on the message loop, so the loop has to run
 * before the log is read. The last test checks the strip's own side, using preset files in a
 * temporary home.
 */
#include "StripTestSupport.h"

#include "MessageLoop.h"
#include "TempHome.h"
#include "core/AppFolders.h"
#include "effectui/PresetMenuItem.h"
#include "platform/ShellOpen.h"
#include "strip/widgets/PresetPopup.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** A preset box of three presets with recorded actions; only "Warm" has a file. */
struct PresetBoxRig
{
    // The callbacks capture this, so a rig has to stay where it was built. The selection is made
    // silently, which leaves the log empty at the start.
    PresetBoxRig()
    {
        box.addItem ("Default", 1);
        box.addItem ("Warm", 2);
        box.addItem ("Bright", 3);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setSize (120, 20);
        box.isDeletable = [] (const juce::String& name) { return name == "Warm"; };
        box.onDelete = [this] (const juce::String& name) { log.add ("delete " + name); };
        box.onRename = [this] (const juce::String& name) { log.add ("rename " + name); };
        box.onSave = [this] { log.add ("save"); };
        box.onShowFolder = [this] { log.add ("show"); };
        box.onChange = [this] { log.add ("change " + juce::String (box.getSelectedId())); };
    }

    PresetComboBox box;
    juce::StringArray log;
};

/** Clicks a preset row's left and right zones; returns what ran. */
juce::StringArray clickZones (PresetMenuItem& row, juce::StringArray& log)
{
    row.setSize (200, PresetMenuItem::rowHeight);
    log.clear();
    // On a row 200 wide, x = 5 falls in the left zone, which deletes, and x = 195 in the right
    // zone, which renames.
    row.clickAt ({ 5.0f, 15.0f });
    row.clickAt ({ 195.0f, 15.0f });
    return log;
}

TEST (PresetPopup, SaveAndShowHeadTheRowsAndOnlyAPresetWithAFileIsEditable)
{
    PresetBoxRig rig;
    const auto menu = PresetPopup::build (rig.box);

    std::vector<int> ids;
    std::vector<PresetMenuItem*> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        // Separators are recorded as -1 so that their position shows up in the compared list.
        ids.push_back (item.isSeparator ? -1 : item.itemID);
        // The row pointers are borrowed from the menu's items, so the menu has to outlive them.
        if (auto* row = dynamic_cast<PresetMenuItem*> (item.customComponent.get()))
            rows.push_back (row);
    }

    EXPECT_EQ (ids, (std::vector<int> { PresetPopup::saveId, PresetPopup::showFolderId, -1, 1, 2, 3 }));
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_TRUE (clickZones (*rows[0], rig.log).isEmpty());
    EXPECT_EQ (clickZones (*rows[1], rig.log), (juce::StringArray { "delete Warm", "rename Warm" }));
    EXPECT_TRUE (clickZones (*rows[2], rig.log).isEmpty());

    // Without the two actions the menu is the rows alone.
    rig.box.onSave = nullptr;
    rig.box.onShowFolder = nullptr;
    rig.box.isDeletable = nullptr;
    ids.clear();
    const auto bare = PresetPopup::build (rig.box);
    for (juce::PopupMenu::MenuItemIterator it (bare); it.next();)
        ids.push_back (it.getItem().itemID);
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));
}

TEST (PresetPopup, ResultsRunAfterTheMenuAndLeaveADismissedChoiceAlone)
{
    PresetBoxRig rig;
    juce::Component::SafePointer<PresetComboBox> safe (&rig.box);

    PresetPopup::handleResult (safe, PresetPopup::saveId);
    EXPECT_TRUE (rig.log.isEmpty());   // not while the menu closes
    runMessageLoopFor (10);
    EXPECT_EQ (rig.log, juce::StringArray { "save" });
    EXPECT_EQ (rig.box.getSelectedId(), 2);

    rig.log.clear();
    PresetPopup::handleResult (safe, PresetPopup::showFolderId);
    // Result 0 means the menu was dismissed. Had it been taken as a preset id, a change entry
    // would follow "show" in the log.
    PresetPopup::handleResult (safe, 0);
    runMessageLoopFor (10);
    EXPECT_EQ (rig.log, juce::StringArray { "show" });

    rig.log.clear();
    PresetPopup::handleResult (safe, 3);
    runMessageLoopFor (10);
    EXPECT_EQ (rig.log, juce::StringArray { "change 3" });

    // The scene box, with a move action, is not this popup's.
    rig.box.onMove = [] (int, int) {};
    EXPECT_FALSE (PresetPopup::show (rig.box));

    // A result for a box that is gone does nothing.
    auto gone = std::make_unique<PresetComboBox>();
    // A SafePointer turns null when its component is destroyed, so handleResult receives a null
    // box here.
    juce::Component::SafePointer<PresetComboBox> stale (gone.get());
    gone.reset();
    PresetPopup::handleResult (stale, 3);
}

TEST (PresetPopup, AStripOffersOnlyPresetsWhoseFileCarriesTheirNameAndShowsItsFolder)
{
    // The temporary home comes first, so that the preset folders looked up below lie inside it.
    ScopedTempHome home;
    StripArea area;
    auto& audio = area.add (Type::audio, 1);
    auto& inst = area.add (Type::instrument, 1);
    const auto folder = presetsFolder (false);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Warm.plist").replaceWithText ("<plist/>"));
    ASSERT_TRUE (folder.getChildFile ("AB.plist").replaceWithText ("<plist/>"));
    ASSERT_TRUE (folder.getChildFile ("Dir.plist").createDirectory());

    EXPECT_TRUE (audio.isPresetDeletable ("Warm"));
    EXPECT_FALSE (audio.isPresetDeletable ("Default"));   // no file
    // Dropping the slash gives "AB", and AB.plist exists, so finding a file is not enough: its
    // name has to match the preset's exactly.
    EXPECT_FALSE (audio.isPresetDeletable ("A/B"));       // its legal name is another preset's
    EXPECT_FALSE (audio.isPresetDeletable ("Dir"));
    EXPECT_FALSE (audio.isPresetDeletable (""));
    EXPECT_FALSE (inst.isPresetDeletable ("Warm"));       // instruments keep their own folder

    juce::StringArray launched;
    // The launcher is replaced by one that only records its arguments. It captures a local by
    // reference, so the previous launcher is put back before the test ends.
    const auto previous = setShellLauncher ([&] (const juce::StringArray& args) { launched = args; return true; });
    inst.showPresetFolder();
    setShellLauncher (previous);

    // The test created only the other folder, so showing this one has to create it first.
    EXPECT_TRUE (presetsFolder (true).isDirectory());
    EXPECT_EQ (launched, (juce::StringArray { "xdg-open", presetsFolder (true).getFullPathName() }));
}

} // namespace
} // namespace ondrel::test
