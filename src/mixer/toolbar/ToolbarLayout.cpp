// The toolbar: its ten sections, where the user placed them (top bar, bottom bar or
// hidden) with the placement menu and settings, the layout of both bars and the strip
// area, and the help texts and accessible titles of the items.

#include "mixer/MainComponent.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/BeatClock.h"
#include "ui/OndrelLookAndFeel.h"

#include <iterator>

namespace ondrel
{
namespace
{
// A placement id is 2000 + 4 * section + placement, where placement 0 is hidden, 1 the top bar and
// 2 the bottom bar; the fourth id of each block goes unused. The three commands lie below 2000 so
// that they cannot meet a placement id, however many sections are added.
constexpr int menuReset = 1999, menuEnableAll = 1998, menuDisableAll = 1997, menuPlacementBase = 2000;
// These words must match keys in the table below. They serve both as the fallback when no bottom
// bar setting is read and as the placement Reset Toolbar restores.
const juce::String defaultBottomKeys ("status,tempo,retro");

// The key is what the settings and the two placement lists hold, the label is translated when the
// menu is built, and statusGroup decides which sections come first in a bar.
struct Section
{
    const char* key;
    const char* label;
    bool statusGroup;
};

// The index in this table is the section number used by toolbarSectionItems(), by the layout steps
// in layoutToolbar() and by the menu ids, so a reordering or insertion must be made in all of
// them. Changing a key makes placements saved under the old one match nothing.
constexpr Section sections[] = {
    { "undo", "Undo / Redo", false },
    { "channels", "Add / Delete Channel", false },
    { "scenes", "Scenes", false },
    { "pads", "Sample Pads", false },
    { "ducking", "Ducking", false },
    { "transpose", "Key (Transpose)", false },
    { "cpu", "CPU Meter", false },
    { "status", "MIDI / Sample Rate / Device", true },
    { "tempo", "Tap / BPM / Sync", true },
    { "retro", "Record Transport", true },
};
constexpr int numSections = (int) std::size (sections);

/** One step of a section's layout: an item with its width and height, or a gap. */
struct Step
{
    // Null for a gap, which takes width from the bar but places nothing.
    juce::Component* item;
    int width;
    int height;
};

/** Takes slices from the left of a bar area and centres items on them. */
class BarFiller
{
public:
    explicit BarFiller (juce::Rectangle<int> areaIn) : area (areaIn) {}

    void take (const Step& step)
    {
        // removeFromLeft() gives at most what is left, so at the end of a full bar the slice is
        // narrower than the step while the item keeps its own size.
        auto slice = area.removeFromLeft (step.width);
        if (step.item != nullptr)
            step.item->setBounds (juce::Rectangle<int> (step.width, step.height).withCentre (slice.getCentre()));
    }

    // What is still free. Callers also cut from it directly, as resized() does for the help switch
    // at the right end.
    juce::Rectangle<int> area;
};

// The word "none" gets no special treatment: it becomes an entry that equals no section key, so it
// hides or moves nothing.
juce::StringArray keysFrom (const juce::String& text)
{
    juce::StringArray keys;
    keys.addTokens (text, ",", {});
    // With false, only truly empty entries go, such as the one between two commas; entries are not
    // trimmed, so a key with a space before it would not match its section.
    keys.removeEmptyStrings (false);
    return keys;
}

// An empty list is written as a word, so that a bottom bar the user has emptied differs from a
// setting that was never saved, for which loadToolbarSettings() supplies the default sections.
juce::String settingText (const juce::StringArray& keys)
{
    return keys.isEmpty() ? juce::String ("none") : keys.joinIntoString (",");
}

// The description is a copy of the tooltip at this moment, so setHelp() has to run first; a later
// tooltip change does not reach it.
void giveTitle (juce::Component& item, const juce::String& title)
{
    item.setTitle (title);
    if (auto* tips = dynamic_cast<juce::SettableTooltipClient*> (&item))
        item.setDescription (tips->getTooltip());
    item.setMouseClickGrabsKeyboardFocus (false);
}

// An item that cannot hold a tooltip is passed over without notice.
void setHelp (juce::Component& item, const char* helpId)
{
    if (auto* tips = dynamic_cast<juce::SettableTooltipClient*> (&item))
        tips->setTooltip (helpText (helpId));
}
} // namespace

//==============================================================================
juce::Array<juce::Component*> MainComponent::toolbarSectionItems (int section)
{
    // applyToolbarVisibility() shows and hides sections through these lists, while positions come
    // from the steps in layoutToolbar(). An item added to a section belongs in both, or it is
    // placed without ever being hidden, or hidden and shown without being placed.
    switch (section)
    {
        case 0: return { &undoButton, &redoButton };
        case 1: return { &deleteChannelButton, &addChannelButton };
        case 2: return { &scenePrevButton, &sceneBox, &sceneNextButton, &storeSceneButton, &newSceneButton };
        case 3: return { &padsButton, &playerButton };
        case 4: return { &duckingButton };
        case 5: return { &keyDownButton, &keyButton, &keyUpButton };
        case 6: return { &cpuMeter };
        case 7: return { &midiActivityLabel, &sampleRateIndicator, &statusLabel };
        case 8: return { &tapButton, &bpmLabel, &syncIndicator };
        case 9: return { &recordButton, &playButton, &stopButton, &rewindButton, &forwardButton };
        default: return {};
    }
}

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (endingWrites != nullptr)
        endingWrites->setBounds (getLocalBounds());
    // In a low window the top bar gets its height first, the bottom bar what remains and the strip
    // area the rest. With two bars of 30 and a height of 50 they get 30, 20 and 0.
    const int topHeight = juce::jmin (topBarHeight, h);

    // Top bar: title, the help-tooltip switch at the right end, the six menu buttons.
    const auto top = juce::Rectangle<int> (0, 0, w, topHeight);
    BarFiller fixed (top.reduced (6, 0));
    fixed.take ({ &titleLabel, 96, 22 });
    // Cut off before the menu buttons and sections are placed, so that these cannot use up the
    // switch's space.
    auto help = fixed.area.removeFromRight (26);
    helpTipsButton.setBounds (juce::Rectangle<int> (26, 22).withCentre (help.getCentre()));
    fixed.take ({ nullptr, 8, 0 });

    for (auto* button : { &fileButton, &editButton, &viewButton, &setupButton, &helpButton, &aboutButton })
        fixed.take ({ button, 46, 22 });

    // The fixed items have now used 96 + 8 + 6 * 46 + 8 = 388 pixels on the left and 26 on the
    // right, besides the margins of 6. In a window 1200 wide the sections therefore start at x =
    // 394 and have 774 pixels.
    fixed.take ({ nullptr, 8, 0 });

    const int bottomHeight = juce::jmin (bottomBarHeight, h - topHeight);
    const auto bottom = juce::Rectangle<int> (6, h - bottomHeight, juce::jmax (0, w - 12), bottomHeight);
    layoutToolbar (fixed.area, bottom);

    // The strip area between the bars: the pad dock at its right when shown, then the strips.
    auto strip = juce::Rectangle<int> (0, topHeight, w, juce::jmax (0, h - topHeight - bottomHeight));

    if (padDockShown && padDock != nullptr)
    {
        // The dock is at least 140 wide and at most half the strip area, unless that half is below
        // 140. A wanted width of 500 in an area of 800 gives 400; in an area of 200 the limit is
        // 140. padDockWidth itself stays as it is, so the wanted width returns when the window
        // grows.
        const int dock = padDockWidth < 140 ? 140 : juce::jmin (juce::jmax (140, strip.getWidth() / 2), padDockWidth);
        padDock->setBounds (strip.removeFromRight (juce::jmin (strip.getWidth(), dock)));
        // Taken after the dock, so the divider lies along the dock's left edge.
        padDockDivider.setBounds (strip.removeFromRight (juce::jmin (strip.getWidth(), 6)));
    }

    viewport.setBounds (strip);
    layoutStrips();
    placeDeviceNotice();
}

void MainComponent::layoutToolbar (juce::Rectangle<int> topArea, juce::Rectangle<int> bottomArea)
{
    // Each section ends with a gap that parts it from the next. The height h is that of the bar
    // being filled: the meter and the status items follow it, the others are fixed at 22.
    const auto sequence = [this] (int section, int h) -> std::vector<Step>
    {
        const auto gap = [] (int width) { return Step { nullptr, width, 0 }; };
        switch (section)
        {
            case 0: return { { &undoButton, 30, 22 }, gap (2), { &redoButton, 30, 22 }, gap (8) };
            case 1: return { { &deleteChannelButton, 34, 22 }, gap (2), { &addChannelButton, 34, 22 }, gap (8) };
            case 2: return { { &scenePrevButton, 22, 22 }, { &sceneBox, 150, 22 }, { &sceneNextButton, 22, 22 }, gap (8),
                             { &storeSceneButton, 46, 22 }, gap (2), { &newSceneButton, 46, 22 }, gap (8) };
            case 3: return { { &padsButton, 44, 22 }, gap (4), { &playerButton, 76, 22 }, gap (8) };
            case 4: return { { &duckingButton, 64, 22 }, gap (8) };
            case 5: return { { &keyDownButton, 24, 22 }, { &keyButton, 52, 22 }, { &keyUpButton, 24, 22 }, gap (8) };
            case 6: return { { &cpuMeter, 76, h - 2 }, gap (4) };
            case 7: return { { &midiActivityLabel, 40, h - 4 }, gap (6), { &sampleRateIndicator, 54, h - 4 }, gap (6),
                             { &statusLabel, 170, h - 4 }, gap (8) };
            case 8: return { { &tapButton, 38, 22 }, { &bpmLabel, 68, 22 }, gap (2), { &syncIndicator, 54, 22 }, gap (8) };
            case 9: return { { &recordButton, 30, 22 }, gap (3), { &playButton, 30, 22 }, gap (3), { &stopButton, 30, 22 },
                             gap (3), { &rewindButton, 30, 22 }, gap (3), { &forwardButton, 30, 22 }, gap (3) };
            default: return {};
        }
    };

    const auto fill = [&] (BarFiller& bar, int section)
    {
        for (const auto& step : sequence (section, bar.area.getHeight()))
            bar.take (step);
    };

    // Hidden wins over the bottom list. A key may be in both, since Disable All leaves the bottom
    // list alone.
    const auto hidden = [this] (int i) { return toolbarHiddenKeys.contains (sections[i].key); };
    const auto inBottom = [this] (int i) { return toolbarBottomKeys.contains (sections[i].key); };

    BarFiller topBar (topArea);
    // The top bar puts the status group last and the bottom bar puts it first. Within a group the
    // table's order counts, not the order of the keys in the settings, so a section that is moved
    // away and back returns to its old place.
    for (const bool status : { false, true })
        for (int i = 0; i < numSections; ++i)
            if (sections[i].statusGroup == status && ! hidden (i) && ! inBottom (i))
                fill (topBar, i);

    BarFiller bottomBar (bottomArea);
    for (const bool status : { true, false })
        for (int i = 0; i < numSections; ++i)
            if (sections[i].statusGroup == status && ! hidden (i) && inBottom (i))
                fill (bottomBar, i);

    // The update notice takes the right end of what is left, shrinking when little is.
    const int free = bottomBar.area.getWidth();
    const int slice = juce::jmin (380, free);
    const auto noticeArea = bottomBar.area.removeFromRight (slice);
    updateNoticeLabel.setBounds (juce::Rectangle<int> (juce::jmin (380, free - slice), 24).withCentre (noticeArea.getCentre()));
}

//==============================================================================
void MainComponent::loadToolbarSettings()
{
    const auto s = settings();
    toolbarHiddenKeys = keysFrom (s.readText ("toolbarHidden", "none"));
    toolbarBottomKeys = keysFrom (s.readText ("toolbarBottom", defaultBottomKeys));
    // Only after both lists are read, because this lays out the bars from them.
    applyToolbarVisibility();
}

void MainComponent::saveToolbarSettings()
{
    // Without a settings file nothing is stored, but the caller still applies the new placement
    // for this session.
    if (auto* file = settingsFile())
    {
        file->setValue ("toolbarHidden", settingText (toolbarHiddenKeys));
        file->setValue ("toolbarBottom", settingText (toolbarBottomKeys));
        saveSettingsIfNeeded (*file);
    }
}

void MainComponent::applyToolbarVisibility()
{
    // The layout skips hidden sections and leaves their old bounds in place, so their items must
    // be made invisible here.
    for (int i = 0; i < numSections; ++i)
    {
        const bool shown = ! toolbarHiddenKeys.contains (sections[i].key);
        for (auto* item : toolbarSectionItems (i))
            item->setVisible (shown);
    }

    // Called directly because the window's size has not changed, so no resize would trigger the
    // new layout.
    resized();
}

juce::PopupMenu MainComponent::buildToolbarMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (translate ("Toolbar"));

    for (int i = 0; i < numSections; ++i)
    {
        const juce::String key (sections[i].key);
        const bool isHidden = toolbarHiddenKeys.contains (key);
        // Hidden is tested first, so exactly one of the three placements is ticked even when the
        // key is in both lists.
        const bool isBottom = ! isHidden && toolbarBottomKeys.contains (key);

        juce::PopupMenu placement;
        placement.addItem (menuPlacementBase + 4 * i + 1, translate ("Top bar"), true, ! isHidden && ! isBottom);
        placement.addItem (menuPlacementBase + 4 * i + 2, translate ("Bottom bar"), true, isBottom);
        placement.addItem (menuPlacementBase + 4 * i, translate ("Hidden"), true, isHidden);
        // The tick on the submenu's own entry tells that the section is shown, in whichever bar.
        menu.addSubMenu (translate (sections[i].label), placement, true, nullptr, ! isHidden);
    }

    menu.addSeparator();
    menu.addItem (menuEnableAll, translate ("Enable All"));
    menu.addItem (menuDisableAll, translate ("Disable All"));
    menu.addItem (menuReset, translate ("Reset Toolbar"));
    return menu;
}

void MainComponent::showToolbarMenu()
{
    auto menu = buildToolbarMenu();
    const auto options = juce::PopupMenu::Options().withMousePosition().withStandardItemHeight (beginBigMenu());
    // The menu outlives this call, and the component may be deleted while it is open, hence the
    // safe pointer. A result of 0 means the menu was dismissed without a choice.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<MainComponent> (this)] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->handleToolbarMenuResult (result);
                        });
}

void MainComponent::handleToolbarMenuResult (int result)
{
    if (result == menuReset)
    {
        toolbarHiddenKeys.clear();
        toolbarBottomKeys = keysFrom (defaultBottomKeys);
    }
    else if (result == menuEnableAll)
    {
        // Only the hidden list changes, so each section reappears in the bar it was assigned to.
        for (const auto& section : sections)
            toolbarHiddenKeys.removeString (section.key);
    }
    else if (result == menuDisableAll)
    {
        for (const auto& section : sections)
        {
            // Removing the key before adding it keeps it from being listed twice when the section
            // was already hidden.
            toolbarHiddenKeys.removeString (section.key);
            toolbarHiddenKeys.add (section.key);
        }
    }
    else if (result >= menuPlacementBase && result < menuPlacementBase + 4 * numSections
             && (result - menuPlacementBase) % 4 <= 2)
    {
        // Undoes the numbering of buildToolbarMenu(): 2030 gives section 30 / 4 = 7, the status
        // section, and placement 30 % 4 = 2, the bottom bar.
        const int i = (result - menuPlacementBase) / 4;
        const int placement = (result - menuPlacementBase) % 4;
        // Taking the key out of both lists first leaves it in one at most. The top bar needs no
        // branch below, as it is simply the absence from both.
        toolbarHiddenKeys.removeString (sections[i].key);
        toolbarBottomKeys.removeString (sections[i].key);

        if (placement == 0)
            toolbarHiddenKeys.add (sections[i].key);
        else if (placement == 2)
            toolbarBottomKeys.add (sections[i].key);
    }
    else
    {
        // An unknown id changes nothing, so saving and laying out are skipped.
        return;
    }

    saveToolbarSettings();
    applyToolbarVisibility();
}

//==============================================================================
void MainComponent::refreshToolbarHelp()
{
    const std::pair<juce::Component*, const char*> helpIds[] = {
        { &titleLabel, "h.tb.logo" }, { &fileButton, "h.tb.file" }, { &editButton, "h.tb.edit" },
        { &viewButton, "h.tb.view" }, { &setupButton, "h.tb.setup" }, { &helpButton, "h.tb.helpMenu" },
        { &aboutButton, "h.tb.about" }, { &helpTipsButton, "h.tb.help" }, { &undoButton, "h.tb.undo" },
        { &redoButton, "h.tb.redo" }, { &deleteChannelButton, "h.tb.del" }, { &addChannelButton, "h.tb.add" },
        { &scenePrevButton, "h.tb.scenePrev" }, { &sceneBox, "h.tb.sceneBox" }, { &sceneNextButton, "h.tb.sceneNext" },
        { &storeSceneButton, "h.tb.store" }, { &newSceneButton, "h.tb.new" }, { &padsButton, "h.tb.pads" },
        { &playerButton, "h.tb.recorder" }, { &cpuMeter, "h.st.cpu" }, { &midiActivityLabel, "h.st.midi" },
        { &sampleRateIndicator, "h.tb.samplerate" }, { &tapButton, "h.tb.tap" }, { &syncIndicator, "h.tb.sync" },
        { &updateNoticeLabel, "update.tip" } };

    // This loop and the tempo help after it must come before the titles, since giveTitle() copies
    // the tooltips into the descriptions.
    for (const auto& [item, id] : helpIds)
        setHelp (*item, id);

    // An external clock takes precedence over the automatic tempo. The choice is made when this
    // method runs, so the label keeps its text until the next call.
    const bool external = beatClock::tempoSource().load() == 2;
    setHelp (bpmLabel, external ? "h.tb.bpmExt" : (shownTempoAutomatic ? "h.tb.bpmAuto" : "h.tb.bpm"));

    const std::pair<juce::Component*, const char*> translatedTitles[] = {
        { &titleLabel, "Ondrel" }, { &fileButton, "File menu" }, { &editButton, "Edit menu" },
        { &viewButton, "View menu" }, { &setupButton, "Setup menu" }, { &helpButton, "Help menu" },
        { &helpTipsButton, "Help tooltips on or off" }, { &undoButton, "Undo" }, { &redoButton, "Redo" },
        { &deleteChannelButton, "Delete channel" }, { &addChannelButton, "Add channel" },
        { &scenePrevButton, "Previous scene" }, { &sceneBox, "Scene list" }, { &sceneNextButton, "Next scene" },
        { &storeSceneButton, "Store scene" }, { &newSceneButton, "New scene" }, { &tapButton, "Tap tempo" },
        { &bpmLabel, "Tempo in beats per minute" }, { &syncIndicator, "Sync source" },
        { &midiActivityLabel, "MIDI activity" }, { &updateNoticeLabel, "Update notice" } };

    for (const auto& [item, title] : translatedTitles)
        giveTitle (*item, translate (title));

    // These titles are passed on as they stand, without translate(). The ducking, key and
    // transport buttons get no tooltip in this method, so their descriptions take whatever tooltip
    // they already have.
    const std::pair<juce::Component*, const char*> plainTitles[] = {
        { &aboutButton, "About" }, { &padsButton, "Sample pads" }, { &playerButton, "Player window" },
        { &duckingButton, "Ducking on or off" }, { &keyDownButton, "Key down one note" },
        { &keyButton, "Current key" }, { &keyUpButton, "Key up one note" }, { &recordButton, "Record" },
        { &playButton, "Play" }, { &stopButton, "Stop" }, { &rewindButton, "Rewind" }, { &forwardButton, "Forward" } };

    for (const auto& [item, title] : plainTitles)
        giveTitle (*item, title);

    // These two get a title only; their descriptions and their focus behaviour on a click are left
    // untouched.
    cpuMeter.setTitle (translate ("CPU load"));
    sampleRateIndicator.setTitle (translate ("Sample rate"));

    for (auto* strip : strips)
        strip->refreshHelpTips();

    refreshHelpListeners();
}

} // namespace ondrel
