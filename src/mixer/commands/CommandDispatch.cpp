// The mixer's commands: the key bindings' setting, running a command by its id, the
// File and Edit menus' choices and moving the strip selection from the keyboard.

#include "mixer/commands/CommandCatalogue.h"
#include "mixer/commands/KeyCommandsWindow.h"
#include "mixer/MainComponent.h"
#include "mixer/commands/StripCommandServices.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/StripSelection.h"

namespace ondrel
{

// One set of hooks for the whole program, created on first use. The callers here test a hook
// before calling it, so an unset one is skipped.
StripCommandServices& stripCommandServices()
{
    static StripCommandServices services;
    return services;
}

namespace
{

// Shared by Copy and Cut, so both put the same parts on the clipboard.
constexpr int allPresetParts = 63;

bool isStripCommand (const juce::String& id)
{
    return id.startsWith ("channel.") || id.startsWith ("master.");
}

} // namespace

//==============================================================================
// Key bindings

void MainComponent::loadKeyCommands()
{
    // A second read would replace the map and lose changes not yet saved.
    if (keyCommandsLoaded)
        return;

    // Set before the read, so a call that comes back here during it returns at once, and a setting
    // that could not be read is not tried again.
    keyCommandsLoaded = true;
    KeyCommands::keyOverridesFromJson (settings().readText ("keyCommands", "{}"));
}

// Writes the whole override map, so loadKeyCommands must have run before. Otherwise an empty map
// would replace the stored keys.
void MainComponent::saveKeyCommands()
{
    settings().write ("keyCommands", KeyCommands::keyOverridesToJson());
}

juce::String MainComponent::commandIdForKey (const juce::KeyPress& key)
{
    loadKeyCommands();
    return KeyCommands::commandForKeyPress (key);
}

void MainComponent::setCommandKey (const juce::String& commandId, const juce::String& keyText)
{
    // Must come before the change: a load that ran later would clear the map and the new key with
    // it.
    loadKeyCommands();
    KeyCommands::setCommandKey (commandId, keyText);
}

//==============================================================================
// Running a command

bool MainComponent::invokeCommand (const juce::String& id)
{
    // Noted before any test, so commands that end up doing nothing count as user input too.
    userInputWatch.noteUserInput();
    auto& selection = selectedStrips();

    // While a strip has the focus, these two commands step its preset. Otherwise they fall through
    // to the selection move further down, so this test has to stay above it.
    if (id == "mixer.prev" || id == "mixer.next")
        if (auto* focusedStrip = dynamic_cast<ChannelStrip*> (focusedComponent()))
        {
            focusedStrip->stepPreset (id == "mixer.prev" ? -1 : 1);
            return true;
        }

    if (id == "file.new")             { newFile(); return true; }
    if (id == "file.open")            { openFileDialog(); return true; }
    if (id == "file.save")            { saveFile(); return true; }
    if (id == "file.saveAs")          { saveFileAs(); return true; }
    if (id == "file.quit")            { requestQuit(); return true; }
    if (id == "edit.undo")            { undo(); return true; }
    if (id == "edit.redo" || id == "edit.redo2") { redo(); return true; }
    if (id == "edit.selectAll")       { selectAllStrips(); return true; }
    // Paste, copy and cut use the Edit menu's item numbers, so menu and key share one path. They
    // report true even when nothing is selected.
    if (id == "edit.paste")           { runEditMenuChoice (4); return true; }
    if (id == "edit.copy")            { runEditMenuChoice (3); return true; }
    if (id == "edit.cut")             { runEditMenuChoice (8); return true; }

    if (id == "edit.delete" || id == "edit.deselect")
    {
        // False tells the caller that nothing was done, so Delete and Escape are not reported as
        // used without a selection.
        if (selection.isEmpty())
            return false;
        runEditMenuChoice (id == "edit.delete" ? 5 : 7);
        return true;
    }

    if (id == "mixer.prev" || id == "mixer.next")       { moveSelection (id == "mixer.prev" ? -1 : 1, false); return true; }
    if (id == "mixer.extPrev" || id == "mixer.extNext") { moveSelection (id == "mixer.extPrev" ? -1 : 1, true); return true; }

    if (id == "mixer.presetPrev" || id == "mixer.presetNext")
    {
        // Loops over a copy, so the loop stays valid even if a preset change alters the live
        // selection.
        for (auto* strip : juce::Array<ChannelStrip*> (selection))
            strip->stepPreset (id == "mixer.presetPrev" ? -1 : 1);
        return true;
    }

    if (id == "mixer.zoomIn" || id == "mixer.zoomOut") { stepStripZoom (id == "mixer.zoomIn" ? 1 : -1); return true; }
    if (id == "mixer.zoomReset")      { setStripWidth (100); return true; }

    // These ids start with "channel." too, so they must be caught before the isStripCommand
    // branch. The flags come from the id text: "channel.copyInserts" gives inserts and copy both
    // true, "channel.moveSends" both false.
    if (id == "channel.moveInserts" || id == "channel.copyInserts" || id == "channel.moveSends" || id == "channel.copySends")
        return moveSlotsToNeighbour (id.contains ("Inserts"), id.contains ("copy"));

    if (id == "mixer.focusZoom")      return toggleFocusZoom();
    if (id == "mixer.focusWider" || id == "mixer.focusNarrower") return stepFocusZoomWidth (id == "mixer.focusWider" ? 1 : -1);
    if (id == "mixer.zoomMin")        { setStripWidth (52); return true; }
    if (id == "mixer.zoomMax")        { setStripWidth (180); return true; }

    if (isStripCommand (id))
    {
        juce::Array<ChannelStrip*> targets;
        // Channel commands act on the selection, master commands on the strips of master type
        // whether selected or not.
        if (id.startsWith ("channel."))
            targets = selection;
        else
            for (auto* strip : strips)
                if (strip->getType() == ChannelStrip::ChannelType::master)
                    targets.add (strip);

        auto& run = stripCommandServices().runStripKeyCommand;
        // The hook gets the part after the dot: "channel.sendMute3" becomes "sendMute3".
        // "channel.mute" and "master.mute" both become "mute" and differ just in their targets. No
        // targets or no hook gives false.
        return ! targets.isEmpty() && run && run (targets, id.fromFirstOccurrenceOf (".", false, false));
    }

    if (id == "tempo.tap")            { tapTempo(); return true; }

    if (id == "scene.next")
    {
        // Stops at the last scene instead of wrapping round: with 3 scenes and index 2, 3 < 3
        // fails. An index of -1 would wrap to 0 in the unsigned sum and recall the first scene.
        if ((size_t) activeSceneIndex + 1 < scenes.size())
            recallScene (activeSceneIndex + 1);
        return true;
    }

    if (id == "scene.prev")
    {
        if (activeSceneIndex > 0)
            recallScene (activeSceneIndex - 1);
        return true;
    }

    if (id == "scene.store")          { storeIntoActiveScene(); return true; }
    if (id == "window.pads")          { showSamplePads(); return true; }
    if (id == "window.hardware")      { showHardwareSetup(); return true; }
    if (id == "window.keys")          { showKeyCommands(); return true; }
    if (id == "window.recorder")      { showRecorder(); return true; }

    // Pad ids end here as well, since no branch above takes them.
    return false;
}

bool MainComponent::moveSlotsToNeighbour (bool inserts, bool copy)
{
    const auto& selection = selectedStrips();
    if (selection.isEmpty())
        return false;

    // With several strips selected, the first one alone is the source.
    auto* source = selection.getFirst();
    const auto visible = visibleStrips();
    const int position = visible.indexOf (source);
    // A hidden source has no position among the visible strips, and a single visible strip has no
    // neighbour.
    if (position < 0 || visible.size() < 2)
        return false;

    // The right neighbour is used, or the left one for the last strip: with 5 visible and position
    // 4, the target is 3. The size check above keeps position - 1 from going below 0.
    auto* target = position + 1 < visible.size() ? visible[position + 1] : visible[position - 1];
    if (auto& move = stripCommandServices().copyOrMoveSlots)
        move (*source, *target, inserts, copy);
    return true;
}

void MainComponent::showSamplePads()
{
    showPadsChannel();
    if (padsPinned)
        showPadDock (true);
    else
        showPadEditorWindow();
}

void MainComponent::showKeyCommands()
{
    // The window needs the stored keys in place, or it would start from the defaults.
    loadKeyCommands();

    if (keyCommandsWindow != nullptr)
    {
        keyCommandsWindow->toFront (true);
        return;
    }

    auto window = std::make_unique<KeyCommandsUi::Window>();
    // Moving the unique_ptr hands over ownership but leaves the window at its address, so this
    // reference stays valid below.
    auto& shown = *window;
    keyCommandsWindow = std::move (window);

    shown.centreAroundComponent (this, shown.getWidth(), shown.getHeight());
    shown.setVisible (true);
    shown.toFront (true);
    // Setting a key does not save it, so the setting is written whenever the window reports a
    // change.
    shown.content().onKeysChanged = [this] { saveKeyCommands(); };
    shown.onClose = [safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        // Resetting the pointer destroys the window, which is still inside its own onClose at this
        // moment. The reset therefore waits for the message loop, and the SafePointer covers a
        // main component that is gone by then.
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->keyCommandsWindow.reset();
        });
    };

    // Raises the window once more after the current event has ended, in case that event brings
    // something else forward. The window may be closed before then, hence the SafePointer.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&shown)]
    {
        if (safe != nullptr)
            safe->toFront (true);
    });
}

//==============================================================================
// The strip selection from the keyboard

void MainComponent::moveSelection (int direction, bool extend)
{
    const int n = strips.size();
    if (n == 0)
        return;

    // The starting point is the keyboard cursor's strip if it is still selected, else the last
    // strip in the selection.
    int start = -1;
    if (keyboardCursorStrip != nullptr && keyboardCursorStrip->isSelected())
        start = strips.indexOf (keyboardCursorStrip.getComponent());
    if (start < 0 && ! selectedStrips().isEmpty())
        start = strips.indexOf (selectedStrips().getLast());
    // With nothing selected the start lies just outside the row: of 8 strips, moving right gives
    // -1 + 1 = 0 and moving left gives 8 - 1 = 7.
    if (start < 0)
        start = direction < 0 ? n : -1;

    int target = juce::jlimit (0, n - 1, start + direction);
    // Steps over hidden strips: from 2 to the right with 3 hidden, the target is 4. The loop ends
    // at the first or last strip even if that one is hidden, and the check below then leaves the
    // selection untouched.
    while (target >= 1 && target < n - 1 && ! strips[target]->isVisible())
        target += direction;
    target = juce::jlimit (0, n - 1, target);

    auto* strip = strips[target];
    if (! strip->isVisible())
        return;

    if (! extend)
    {
        clearStripSelection();
        strip->setSelected (true);
        // A plain move sets the anchor from which a later extended move starts.
        selectionAnchor() = strip;
    }
    else
    {
        auto* anchor = selectionAnchor().getComponent();
        // The anchor may be null or a strip no longer in the list. The start replaces it, limited
        // because it can be -1 or n.
        if (! strips.contains (anchor))
        {
            anchor = strips[juce::jlimit (0, n - 1, start)];
            selectionAnchor() = anchor;
        }

        // Cleared before extending, so stepping back towards the anchor shortens the range: with
        // the anchor at 2 and the cursor going from 4 to 3, strip 4 drops out.
        clearStripSelection();
        ChannelStrip::extendSelectionTo (*anchor, *strip);
    }

    // The next step continues from here, whatever order the selection is in.
    keyboardCursorStrip = strip;
    scrollToStrip (target);
    scrollOnNextZoom = focusZoomOn;
}

void MainComponent::selectAllStrips()
{
    clearStripSelection();
    // Hidden strips are selected as well. The anchor then goes to the first strip, so a later
    // extension starts from the left end.
    for (auto* strip : strips)
        strip->setSelected (true);
    selectionAnchor() = strips.getFirst();
}

//==============================================================================
// The File and Edit menus' choices

void MainComponent::runFileMenuChoice (int itemId)
{
    switch (itemId)
    {
        // JUCE reports 0 when a menu is dismissed without a choice.
        case 0:   return;
        case 201: newFile(); return;
        case 202: openFileDialog(); return;
        case 203: saveFile(); return;
        case 204: saveFileAs(); return;
        // The import asks about unsaved changes itself: asking here too would ask twice.
        case 208: importFromOndrel(); return;
        case 209: requestQuit(); return;
        default:  break;
    }

    // Tested before the recent files, whose range has no upper limit of its own and would take in
    // scene ids above 1000.
    if (itemId >= fileMenuSceneIdOffset)
    {
        runSceneMenuItem (itemId - fileMenuSceneIdOffset);
        return;
    }

    if (itemId >= 1000)
    {
        const int index = itemId - 1000;
        // Item 1003 is recent file 3. A number past the end of the list is ignored.
        if (index >= recentFiles.getNumFiles())
            return;

        const auto file = recentFiles.getFile (index);
        // The file is captured by value and the component through a SafePointer, so the callback
        // can run later, when the list has changed or the component is gone.
        confirmUnsaved ([safe = juce::Component::SafePointer<MainComponent> (this), file]
                        {
                            if (safe != nullptr)
                                openSession (*safe, file);
                        });
        return;
    }

    runSceneMenuItem (itemId);
}

// invokeCommand passes these item numbers as literals (3, 4, 5, 7 and 8), so renumbering the menu
// means changing both places.
void MainComponent::runEditMenuChoice (int itemId)
{
    auto& selection = selectedStrips();
    auto& services = stripCommandServices();

    switch (itemId)
    {
        case 1: undo(); break;
        case 2: redo(); break;
        case 3:
            if (! selection.isEmpty())
                copyStripToClipboard (*selection.getFirst(), allPresetParts);
            break;
        case 4:
            if (services.pasteChannelToSelection)
                services.pasteChannelToSelection();
            break;
        case 5: deleteSelectedChannel(); break;
        case 6: selectAllStrips(); break;
        case 7: clearStripSelection(); break;
        case 8:
            if (! selection.isEmpty())
            {
                // The copy must come first, while the strip still exists. Just the first selected
                // strip goes to the clipboard.
                copyStripToClipboard (*selection.getFirst(), allPresetParts);
                deleteSelectedChannel();
            }
            break;
        case 9: groupSelection (true); break;
        case 10: groupSelection (false); break;
        default: break;
    }
}

void MainComponent::groupSelection (bool newGroup)
{
    // A copy of its own, so the hooks get a fixed list even if the live selection changes while
    // they run.
    const juce::Array<ChannelStrip*> selection (selectedStrips());
    if (selection.isEmpty())
        return;

    auto& services = stripCommandServices();
    if (newGroup && services.showNewGroupDialog)
        services.showNewGroupDialog (selection);
    else if (! newGroup && services.setStripsGroup)
        services.setStripsGroup (selection, 0);
}

} // namespace ondrel
