// The File, Edit and View menus of the top bar, the menu of the empty strip area and
// the window title. The menus only offer the choices: the dispatch runs them.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "mixer/commands/StripCommandServices.h"
#include "strip/StripSelection.h"
#include "ui/Announce.h"
#include "ui/KeyText.h"
#include "ui/PopupAnchor.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{
namespace
{
// A recent file's item id is this plus its index in recentFiles, well above the 201 to 209 of the
// fixed File items.
constexpr int recentFileBase = 1000;

struct WidthItem
{
    int width;
    const char* text;   // shown as is
};

// An item is ticked when its width equals the default strip width exactly; a width that is not in
// the table ticks none.
constexpr WidthItem widthItems[] = {
    { 52, "Mini (52)" },      { 64, "Compact (64)" }, { 76, "Narrow (76)" },
    { 88, "Compact (88)" },   { 100, "Normal (100)" }, { 116, "Wide (116)" },
    { 134, "Wider (134)" },   { 156, "Extra Wide (156)" }, { 180, "Maximum (180)" },
};

// The position is the menu style number that buildViewMenu compares and turns into an id, so
// reordering the names would change what a stored number means. The loop there runs over three
// entries.
constexpr const char* menuStyleNames[] = { "Solid", "Glass (medium)", "Liquid Glass" };

/** An item whose key text is shown in this platform's key names. */
void addItem (juce::PopupMenu& menu, int id, const juce::String& text, const juce::String& keyText,
              bool enabled, bool ticked = false)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    // This text is for display. It registers no shortcut, so the key itself has to be handled
    // elsewhere.
    if (keyText.isNotEmpty())
        item.shortcutKeyDescription = toWindowsKeyNames (keyText);
    menu.addItem (std::move (item));
}

/** A copy of the menu with every item id moved by `offset`; section headers left out when asked. */
juce::PopupMenu copyOfMenu (const juce::PopupMenu& source, int offset, bool withHeaders)
{
    juce::PopupMenu copy;
    for (juce::PopupMenu::MenuItemIterator it (source); it.next();)
    {
        auto item = it.getItem();
        // Headers are dropped at every depth, since the recursive call below passes the same flag
        // on.
        if (item.isSectionHeader && ! withHeaders)
            continue;

        // Copying the item keeps its text, tick and enabled state. Its submenu is then replaced by
        // a recursive copy, as the ids inside would otherwise stay unshifted.
        juce::PopupMenu::Item moved (item);
        // Id 0 marks entries that cannot be chosen, and it is also the result of a dismissed menu,
        // so it must stay 0. An id of 101 becomes the offset plus 101.
        if (moved.itemID != 0)
            moved.itemID += offset;
        if (item.subMenu != nullptr)
            moved.subMenu = std::make_unique<juce::PopupMenu> (copyOfMenu (*item.subMenu, offset, withHeaders));
        copy.addItem (std::move (moved));
    }
    return copy;
}

void announceMenu (const char* name)
{
    if (isScreenReaderActive())
        announce (translate (name));
}
} // namespace

//==============================================================================
juce::PopupMenu MainComponent::buildFileMenu()
{
    juce::PopupMenu menu;
    addItem (menu, 201, translate ("New"), "Cmd+N", true);
    addItem (menu, 202, translate ("Open"), "Cmd+O", true);

    juce::PopupMenu recent;
    for (int i = 0; i < recentFiles.getNumFiles(); ++i)
    {
        // A file that no longer exists is left out, but the others keep their index: with file 0
        // missing, file 1 still has id 1001. The id therefore gives the place in recentFiles, not
        // in the menu.
        const auto file = recentFiles.getFile (i);
        if (file.existsAsFile())
            recent.addItem (recentFileBase + i, file.getFileName());
    }
    menu.addSubMenu (translate ("Open Recent"), recent, recentFiles.getNumFiles() > 0);
    menu.addSeparator();

    addItem (menu, 203, translate ("Save"), "Cmd+S", true);
    addItem (menu, 204, translate ("Save As"), "Shift+Cmd+S", true);
    menu.addSeparator();

    addItem (menu, 208, translate ("Import from Ondrel..."), {}, true);

    // The scene menu uses low ids of its own, from 1 up to 999. The offset moves them away from
    // the File ids, and whoever dispatches the choice must subtract it again.
    menu.addSubMenu (translate ("Scene"), copyOfMenu (buildSceneMenu(), fileMenuSceneIdOffset, true), true);
    menu.addSeparator();

    addItem (menu, 209, translate ("Quit"), "Cmd+Q", true);
    return menu;
}

juce::PopupMenu MainComponent::buildEditMenu()
{
    const bool selection = ! selectedStrips().isEmpty();
    const auto& services = stripCommandServices();
    // The service may not be set, so it is tested before the call; a negative type stands for an
    // empty clipboard.
    const bool clipboard = services.clipboardStripType && services.clipboardStripType() >= 0;

    juce::PopupMenu menu;
    addItem (menu, 1, translate ("Undo"), "Cmd+Z", canUndo());
    addItem (menu, 2, translate ("Redo"), "Shift+Cmd+Z", canRedo());
    menu.addSeparator();
    addItem (menu, 3, translate ("Copy Channel"), "Cmd+C", selection);
    // Needs a target as well as a copied channel, unlike the menu of the empty area, which can
    // create the target itself.
    addItem (menu, 4, translate ("Paste Channel"), "Cmd+V", selection && clipboard);
    addItem (menu, 8, translate ("Cut Channel"), "Cmd+X", selection);
    addItem (menu, 5, translate ("Delete Channel"), "Delete", selection);
    menu.addSeparator();
    addItem (menu, 6, translate ("Select All Channels"), "Cmd+A", true);
    addItem (menu, 7, translate ("Deselect"), "Esc", selection);
    return menu;
}

// The submenus share one id space: 1 to 5 and 10 to 16 for commands, 120 to 122 for styles, 152 to
// 280 for widths, 600 to 660 for peak hold, plus the toolbar's own ids. A new item here or in the
// toolbar menu must stay clear of all of these.
juce::PopupMenu MainComponent::buildViewMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, translate ("Fit Window to Screen"));
    menu.addItem (4, translate ("Sample Pads"));
    menu.addItem (5, translate ("Reset All Peaks and Xruns"));

    // Zero stands for holding until reset. The id is 600 plus the seconds, so 30 seconds is item
    // 630.
    const int hold = peakHoldSeconds().load();
    juce::PopupMenu peakHold;
    peakHold.addItem (600, translate ("Until reset"), true, hold == 0);
    for (int v : { 5, 10, 30, 60 })
        peakHold.addItem (600 + v, translate ("{1} seconds", juce::String (v)), true, hold == v);
    menu.addSubMenu (translate ("Peak Hold"), peakHold);
    menu.addSeparator();

    const int width = ::ondrel::defaultStripWidth();
    juce::PopupMenu widths;
    // The width travels in the id: 76 becomes item 176. The added 100 keeps the widths apart from
    // the zoom commands below.
    for (const auto& item : widthItems)
        widths.addItem (item.width + 100, item.text, true, width == item.width);
    widths.addSeparator();
    addItem (widths, 10, translate ("Zoom In"), "Cmd+=", true);
    addItem (widths, 11, translate ("Zoom Out"), "Cmd+-", true);
    addItem (widths, 12, translate ("Reset"), "Cmd+0", true);
    addItem (widths, 13, translate ("Smallest"), "Cmd+Option+-", true);
    addItem (widths, 14, translate ("Largest"), "Cmd+Option+=", true);
    addItem (widths, 15, translate ("Focused Zoom Wider"), "Shift+=", true);
    addItem (widths, 16, translate ("Focused Zoom Narrower"), "Shift+-", true);
    menu.addSubMenu (translate ("Strip Width"), widths);

    // Offset 0 leaves the toolbar's ids as they are, so runViewMenuChoice receives the same
    // numbers that buildToolbarMenu gave out.
    menu.addSubMenu (translate ("Toolbar"), copyOfMenu (buildToolbarMenu(), 0, false));

    // The stored menu style can only be chosen here.
    juce::PopupMenu styles;
    for (int i = 0; i < 3; ++i)
        styles.addItem (120 + i, translate (menuStyleNames[i]), true, menuStyle() == i);
    menu.addSubMenu (translate ("Menu Style"), styles);
    return menu;
}

// Pasting needs no selection here, because runEmptyAreaMenuChoice then adds a channel of the
// copied type.
juce::PopupMenu MainComponent::buildEmptyAreaMenu()
{
    const auto& services = stripCommandServices();
    const bool clipboard = services.clipboardStripType && services.clipboardStripType() >= 0;

    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("Channel"));
    menu.addItem (1, translate ("New Channel"));
    menu.addSeparator();
    menu.addItem (6, translate ("Paste Channel"), clipboard);
    return menu;
}

//==============================================================================
void MainComponent::showTopBarMenu (juce::PopupMenu menu, juce::Button& button, void (MainComponent::*run) (int))
{
    // Returns at once; the choice arrives later through the callback. The safe pointer covers a
    // mixer closed in the meantime, and result 0, a dismissed menu, is not passed to the run
    // method.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&button).withStandardItemHeight (beginBigMenu());
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this), run] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                (safe.getComponent()->*run) (result);
                        });
}

void MainComponent::showFileMenu()
{
    announceMenu ("File menu");
    showTopBarMenu (buildFileMenu(), fileButton, &MainComponent::runFileMenuChoice);
}

void MainComponent::showEditMenu()
{
    announceMenu ("Edit menu");
    showTopBarMenu (buildEditMenu(), editButton, &MainComponent::runEditMenuChoice);
}

void MainComponent::showViewMenu()
{
    announceMenu ("View menu");
    showTopBarMenu (buildViewMenu(), viewButton, &MainComponent::runViewMenuChoice);
}

void MainComponent::showEmptyAreaMenu()
{
    // The menu opens at a point, given as an area of one by one pixel, since there is no button to
    // attach it to.
    const auto anchor = popupAnchor().roundToInt();
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea ({ anchor.x, anchor.y, 1, 1 })
                             .withStandardItemHeight (beginBigMenu());
    buildEmptyAreaMenu().showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this)] (int result)
                                        {
                                            if (safe != nullptr)
                                                safe->runEmptyAreaMenuChoice (result);
                                        });
}

void MainComponent::runEmptyAreaMenuChoice (int itemId)
{
    auto& services = stripCommandServices();
    if (itemId == 1)
    {
        showNewTrackWizard();
    }
    else if (itemId == 6)
    {
        // Selected strips take the paste first; only without a selection is a new channel made for
        // it.
        if (! selectedStrips().isEmpty())
        {
            if (services.pasteChannelToSelection)
                services.pasteChannelToSelection();
        }
        else if (services.clipboardStripType && services.pasteChannelOnto)
        {
            // Read again at the time of the choice, as the clipboard may have changed while the
            // menu was open. The test for a negative type has to come before the cast to a channel
            // type.
            const int type = services.clipboardStripType();
            if (type >= 0)
                services.pasteChannelOnto (*addChannel ((ChannelStrip::ChannelType) type));
        }
    }
}

//==============================================================================
juce::String MainComponent::windowTitleFor (const juce::File& document, bool modified)
{
    // The extension is dropped and unsaved changes add an asterisk: a modified "Song" file shows
    // as "Song *". An empty file object means a document without a file yet.
    const auto name = document == juce::File() ? juce::String ("Untitled") : document.getFileNameWithoutExtension();
    return "Ondrel Quen - " + name + (modified ? " *" : "");
}

void MainComponent::updateWindowTitle()
{
    const auto title = windowTitleFor (currentFile, documentDirty);
    // Nothing is set when the title is unchanged, so frequent calls cost little.
    if (title == lastWindowTitle)
        return;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        window->setName (title);
        // Remembered only once a window has taken the title. A call made before the mixer sits in
        // a window is thus not mistaken for done.
        lastWindowTitle = title;
    }
}

void MainComponent::parentHierarchyChanged()
{
    // The window's keys are the user's even while no control of it has the focus.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        userInputWatch.watchKeysOf (*top);

    // The component may now sit in another window that does not carry the title yet. Without
    // clearing the remembered text, the comparison in updateWindowTitle would return early.
    lastWindowTitle = {};
    updateWindowTitle();
}

} // namespace ondrel
