/*
 * Keeps one slot's widgets and the chain model in step. Choosing, bypassing and folding change the
 * state, announce it and end in onChanged, while refresh goes the other way and sets the widgets
 * from the model. The updating flag is raised while code sets the widgets, so that their handlers
 * ignore it. Layout, painting and the height queries all switch at a width of 700, and painting
 * reads the positions that resized gave the buttons, so these have to change together.
 */
#include "effectui/SlotPanel.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "effectui/EffectCategories.h"
#include "effectui/EffectClipboard.h"
#include "ui/Announce.h"
#include "ui/ServiceHooks.h"

namespace ondrel
{

namespace
{
// Body and outline have the same values as the section panel's fill and outline, but are held
// separately: a change to one does not reach the other.
constexpr juce::uint32 slotBodyColour = 0xff333338;
constexpr juce::uint32 slotOutlineColour = 0xff151517;
constexpr juce::uint32 slotEmptyAccent = 0xff55555c;
constexpr juce::uint32 slotGreyText = 0xff909098;
} // namespace

//==============================================================================
const std::vector<int>& SlotPanel::effectMenuOrder()
{
    // Built once, on the first call, and kept from then on, so the returned reference stays valid.
    // The menu position only sets the order; the values stored are catalogue positions.
    static const auto order = []
    {
        std::vector<int> entries;

        for (const auto* row : builtInEffectsInOrder (&BuiltInEffect::fxChainMenuPosition))
            entries.push_back (row->cataloguePosition);

        return entries;
    }();

    return order;
}

// Two tables set up the buttons: the first holds fixed texts, the second passes its texts through
// translate and helpText. The closing refresh calls the model and panelFor, so both must be usable
// during construction; it does not call onChanged.
SlotPanel::SlotPanel (EffectStrip::Model& m, int slotIndex, PanelFor panelForEntry, std::function<void()> changed)
    : model (m), slot (slotIndex), panelFor (std::move (panelForEntry)), onChanged (std::move (changed)),
      dialogs (EffectDialogs::create (*this))
{
    const auto n = juce::String (slot + 1);
    const auto prefix = "Slot " + n;

    effectBox.setTitle (prefix + " effect");
    effectBox.setDescription ("Chooses the effect of this slot. The position of the slot is the processing order. An effect can be used once.");
    effectBox.onChange = [this] { effectBoxChanged(); };
    addAndMakeVisible (effectBox);

    struct Row
    {
        juce::TextButton& button;
        juce::String text, title, description, tooltip;
    };

    const Row rows[] = {
        { prevPresetButton, "<", prefix + " previous preset", "The preset before this one (Default first, then the saved presets).",
          "Previous preset of this effect." },
        { nextPresetButton, ">", prefix + " next preset", "The next preset (Default first, then the saved presets).",
          "Next preset of this effect." },
        { foldButton, "Fold", prefix + " fold", "Folds this slot to its header, or opens it again.",
          "Folds this slot to its header, or opens it again." },
        { bypassButton, "Bypass", prefix + " bypass", "Takes this effect out of the sound. The latency stays, so nothing moves in time.",
          "Bypass: switch this effect off without removing it (it goes dark). The latency stays." },
        { presetButton, "Preset", prefix + " preset",
          "The presets of this effect: choose one, save the settings under a name, delete one. The same presets as the window of the effect alone.",
          "Presets of this effect: choose, save, delete (the same list as the window of the effect alone)." },
    };

    for (const auto& row : rows)
    {
        row.button.setButtonText (row.text);
        row.button.setTitle (row.title);
        row.button.setDescription (row.description);
        row.button.setTooltip (row.tooltip);
    }

    struct SmallRow
    {
        juce::TextButton& button;
        const char* text;
        const char* description;
        const char* help;
    };

    const SmallRow small[] = {
        { undoButton, "Undo", "Undoes the last mixer change (Ctrl+Z).", "h.fx.undo" },
        { redoButton, "Redo", "Redoes the change you undid (Shift+Ctrl+Z).", "h.fx.redo" },
        { copyButton, "Copy", "Copies the settings of this effect.", "h.fx.copy" },
        { pasteButton, "Paste", "Pastes copied settings of the same kind of effect.", "h.fx.paste" },
        { resetButton, "Reset", "Sets every parameter of this effect back to its default (not the key).", "h.fx.reset" },
    };

    for (const auto& row : small)
    {
        const auto text = translate (row.text);
        row.button.setButtonText (text);
        row.button.setTitle (prefix + " " + text.toLowerCase());
        row.button.setDescription (translate (row.description));
        row.button.setTooltip (helpText (row.help));
    }

    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (1); };
    // The button flips its own state before onClick runs, so the handler reads the state the user
    // asked for.
    foldButton.setClickingTogglesState (true);
    foldButton.onClick = [this] { if (! updating) setFolded (foldButton.getToggleState(), true); };
    presetButton.onClick = [this] { showPresetMenu(); };
    // The hook is fetched at each click, so it can be installed after the panel is built; while it
    // is empty the button does nothing.
    undoButton.onClick = [] { if (auto& hook = undoRedoHook()) hook (false); };
    redoButton.onClick = [] { if (auto& hook = undoRedoHook()) hook (true); };
    copyButton.onClick = [this] { copySettings(); };
    pasteButton.onClick = [this] { pasteSettings(); };
    resetButton.onClick = [this] { resetSettings(); };
    bypassButton.setClickingTogglesState (true);
    bypassButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1a1a1e));
    bypassButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe0c040));
    bypassButton.onClick = [this] { toggleBypass(); };

    for (auto* b : { &prevPresetButton, &nextPresetButton, &foldButton, &bypassButton, &presetButton,
                     &undoButton, &redoButton, &copyButton, &pasteButton, &resetButton })
        addAndMakeVisible (*b);

    // Tab moves among the controls of this slot instead of running on into its neighbours.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    refresh();
}

// The shown panel belongs to the view, so it is only detached here, not deleted. shownPanel is a
// plain pointer: the owner must keep the panel alive until a refresh has replaced it or this slot
// is gone.
SlotPanel::~SlotPanel()
{
    if (shownPanel != nullptr)
        removeChildComponent (shownPanel);
}

//==============================================================================
int SlotPanel::currentEntry() const
{
    return model.slotEffect (slot);
}

// An index outside the catalogue, -1 included, reads as the empty slot, so callers can build
// titles without checking first.
juce::String SlotPanel::entryName (int entry) const
{
    if (entry < 0 || entry >= catalogueSize)
        return "- Empty -";

    return catalogueName (entry);
}

void SlotPanel::announceText (const juce::String& text) const
{
    if (text.isNotEmpty())
        announce (text);
}

// Null for an empty slot and also for an effect that is placed but whose module is not created
// yet, so callers have to test the result even when currentEntry is valid.
InsertEffect* SlotPanel::currentModule() const
{
    const int c = currentEntry();

    if (c < 0 || ! model.isModuleCreated (c))
        return nullptr;

    return model.moduleEffect (c);
}

// The slot's own effect counts as free, so it stays selectable in its own list.
bool SlotPanel::isFreeHere (int entry) const
{
    const int at = model.slotOf (entry);
    return at == -1 || at == slot;
}

// Being placed in another slot is enough to be listed; isFreeHere then decides whether the entry
// can be picked.
bool SlotPanel::isListed (int entry) const
{
    if (entry != lipSyncDelayEntry)
        return true;

    return model.slotOf (entry) >= 0;
}

std::vector<EffectUi::PluginSeam::SearchEntry> SlotPanel::searchEntries() const
{
    std::vector<EffectUi::PluginSeam::SearchEntry> entries;

    for (const int e : effectMenuOrder())
    {
        if (! isListed (e) || ! isFreeHere (e))
            continue;

        EffectUi::PluginSeam::SearchEntry entry;
        // The same id as in the effect list, so the callout's result can go straight to
        // chooseEffect.
        entry.id = e + 2;
        entry.name = catalogueName (e);
        entry.category = menuCategoryOf (catalogueCategoryName (e));
        entry.kind = 1;
        entries.push_back (entry);
    }

    return entries;
}

// Builds the menu from the top: the empty item, the search, the recent effects, then a submenu per
// category. An effect can stand both under Recent and in its category; both items carry the id e +
// 2, so either pick has the same result.
void SlotPanel::rebuildEffectList (int current)
{
    effectBox.clear (juce::dontSendNotification);
    auto* root = effectBox.getRootMenu();
    root->addItem (emptyItemId, translate ("- Empty -"));
    root->addItem (searchItemId, translate ("Search Plugin"));

    bool recentHeader = false;

    for (const int typeId : EffectUi::pluginSeam().recentBuiltInIds())
    {
        const int e = cataloguePositionOfType (typeId);

        // Recent entries come as type ids and may have no catalogue position, or be taken by
        // another slot; these are left out rather than greyed.
        if (e < 0 || e >= catalogueSize || ! isListed (e) || ! isFreeHere (e) || catalogueName (e)[0] == 0)
            continue;

        // The header waits for the first entry that passes the tests, so no empty Recent section
        // appears.
        if (! recentHeader)
            root->addSectionHeader (translate ("Recent"));

        recentHeader = true;
        root->addItem (e + 2, translate (catalogueName (e)));
    }

    root->addSeparator();

    for (const auto& category : effectCategoryNames())
    {
        juce::PopupMenu sub;
        bool holdsCurrent = false;

        for (const int e : effectMenuOrder())
        {
            if (! isListed (e) || menuCategoryOf (catalogueCategoryName (e)) != category)
                continue;

            // An effect placed in another slot stays visible here but disabled, unlike under
            // Recent and in the search.
            sub.addItem (e + 2, translate (catalogueName (e)), isFreeHere (e), false);
            holdsCurrent = holdsCurrent || e == current;
        }

        // Categories without a listed effect get no submenu; the one holding the current effect is
        // ticked, so it can be found without opening each.
        if (sub.getNumItems() > 0)
            root->addSubMenu (translate (category), sub, true, nullptr, holdsCurrent);
    }
}

//==============================================================================
void SlotPanel::effectBoxChanged()
{
    if (updating)
        return;

    const int id = effectBox.getSelectedId();

    if (id != searchItemId)
    {
        chooseEffect (id);
        return;
    }

    // The search item is a command, not an effect, so the box is first set back to what the slot
    // really holds. Otherwise it would go on showing the search item if nothing were picked.
    const int c = currentEntry();
    updating = true;
    effectBox.setSelectedId (c >= 0 ? c + 2 : emptyItemId, juce::dontSendNotification);
    updating = false;

    // The pick arrives later, when the slot may have been deleted; the safe pointer is then null
    // and the pick is dropped.
    const juce::Component::SafePointer<SlotPanel> safe (this);
    EffectUi::pluginSeam().showSearchCallout (&effectBox, searchEntries(), [safe] (int picked)
    {
        if (auto* panel = safe.getComponent())
            panel->chooseEffect (picked);
    });
}

// An id above 1 places the effect at id - 2, so 7 places catalogue entry 5; an index past the
// catalogue is ignored. Any id of 1 or less, 0 included, empties the slot. The widgets are not
// updated here: that is left to whoever handles onChanged.
void SlotPanel::chooseEffect (int itemId)
{
    const auto n = juce::String (slot + 1);

    if (itemId > 1)
    {
        const int e = itemId - 2;

        if (e >= catalogueSize)
            return;

        // Has to be worked out before setSlotEffect, after which the effect would be found in this
        // slot every time.
        bool placedBefore = false;

        for (int s = 0; s < model.slotCount(); ++s)
            placedBefore = placedBefore || model.slotEffect (s) == e;

        model.setSlotEffect (slot, e);
        EffectUi::pluginSeam().noteRecent (catalogueTypeId (e));

        // A newly placed effect starts switched on, whatever bypass state it had before; one that
        // was already in the chain keeps its state.
        if (! placedBefore)
            model.setBypassed (e, false);

        announceText ("Slot " + n + " set to " + catalogueName (e));
    }
    else
    {
        model.setSlotEffect (slot, -1);
        announceText ("Slot " + n + " emptied");
    }

    if (onChanged)
        onChanged();
}

void SlotPanel::toggleBypass()
{
    const int c = currentEntry();

    if (c < 0 || updating)
        return;

    // The click has already flipped the button, so this is the new state, to be written to the
    // model as it is.
    const bool on = bypassButton.getToggleState();
    model.setBypassed (c, on);
    announceText (entryName (c) + (on ? " bypassed" : " on"));
    repaint();

    if (onChanged)
        onChanged();
}

// Stores the state and updates the button; the shown panel is hidden or shown by refresh, not
// here. A call that changes nothing returns early, without an announcement or onChanged.
void SlotPanel::setFolded (bool shouldFold, bool announceIt)
{
    if (shouldFold == folded)
        return;

    folded = shouldFold;
    updating = true;
    foldButton.setToggleState (folded, juce::dontSendNotification);
    foldButton.setButtonText (folded ? "Open" : "Fold");
    updating = false;

    if (announceIt)
        announceText ("Slot " + juce::String (slot + 1) + (folded ? " folded" : " opened"));

    if (onChanged)
        onChanged();
}

void SlotPanel::copySettings()
{
    if (auto* m = currentModule())
    {
        copyEffectToClipboard (*m);
        announceText (translate ("{1} copied", entryName (currentEntry())));
        // Brings Paste up to date at once, as the clipboard now holds these settings, instead of
        // at the next tick.
        refresh();
    }
}

void SlotPanel::pasteSettings()
{
    // A paste that fails is not announced.
    if (auto* m = currentModule())
        if (pasteEffectFromClipboard (*m))
            announceText (translate ("{1} pasted", entryName (currentEntry())));
}

// Shared by Reset and the Default preset. The key parameter keeps its value, and an index without
// a definition is skipped.
void SlotPanel::setParamsToDefaults (InsertEffect& module) const
{
    const int key = module.keyParamIndex();

    for (int i = 0; i < module.numParams(); ++i)
        if (const auto* def = module.paramDef (i); def != nullptr && i != key)
            module.setParamClamped (i, def->defaultValue);
}

void SlotPanel::resetSettings()
{
    if (auto* m = currentModule())
    {
        setParamsToDefaults (*m);
        announceText (translate ("{1} reset", entryName (currentEntry())));
    }
}

bool SlotPanel::modulePasteEnabled() const
{
    const auto* m = currentModule();
    return m != nullptr && canPasteEffect (*m);
}

//==============================================================================
void SlotPanel::refresh()
{
    // Stays raised to the end of the method, so the handlers that test it do not take these
    // changes for the user's.
    updating = true;
    const int c = currentEntry();
    const auto n = juce::String (slot + 1);

    rebuildEffectList (c);
    // Must follow the rebuild, which clears the list and with it the selection.
    effectBox.setSelectedId (c >= 0 ? c + 2 : emptyItemId, juce::dontSendNotification);

    for (auto* b : { &prevPresetButton, &nextPresetButton, &foldButton, &bypassButton, &presetButton,
                     &undoButton, &redoButton, &copyButton, &pasteButton, &resetButton })
        b->setVisible (c >= 0);

    presetButton.setButtonText (c >= 0 && currentPresetName.isNotEmpty() ? currentPresetName : juce::String ("Preset"));
    pasteButton.setEnabled (modulePasteEnabled());
    bypassButton.setToggleState (c >= 0 && model.isBypassed (c), juce::dontSendNotification);
    bypassButton.setTitle ("Slot " + n + " " + entryName (c) + " bypass");
    setTitle ("Slot " + n + ", " + entryName (c));

    // An empty slot or an unset panelFor gives null, which below removes the old panel and shows
    // none.
    PanelBase* p = c >= 0 && panelFor ? panelFor (c) : nullptr;

    // The same panel stays attached as it is; only a different one is swapped, the old one being
    // detached first.
    if (p != shownPanel)
    {
        if (shownPanel != nullptr)
            removeChildComponent (shownPanel);

        shownPanel = p;

        if (shownPanel != nullptr)
            addAndMakeVisible (*shownPanel);
    }

    // Comes after the swap, because addAndMakeVisible would show a new panel even in a folded
    // slot.
    if (shownPanel != nullptr)
        shownPanel->setVisible (! folded);

    // Called directly, since the slot's own size may not have changed and a newly attached panel
    // still needs its bounds.
    resized();
    repaint();
    updating = false;
}

// Polls what can change without this slot being told: the clipboard's contents and the bypass
// state in the model. A folded panel gets no tick.
void SlotPanel::tick()
{
    if (shownPanel != nullptr && ! folded)
        shownPanel->tick();

    if (const bool paste = modulePasteEnabled(); paste != pasteButton.isEnabled())
        pasteButton.setEnabled (paste);

    // The repaint is needed because the body, the accent and the shade over the panel all depend
    // on bypass, not just the button.
    if (const int c = currentEntry(); c >= 0 && model.isBypassed (c) != bypassButton.getToggleState())
    {
        updating = true;
        bypassButton.setToggleState (model.isBypassed (c), juce::dontSendNotification);
        updating = false;
        repaint();
    }
}

// Below 700 px the small buttons take a second row from y 38 to 62, which the 68 px make room for.
// An empty slot hides them and keeps the single row of 40.
int SlotPanel::headerHeight (int width) const
{
    return currentEntry() >= 0 && width < 700 ? 68 : 40;
}

// The amounts added here must stay at least as large as headerHeight, or the panel gets less than
// it asks for. At width 650 a panel that wants 200 px gives 272; resized then takes off 68 and
// leaves it 204.
int SlotPanel::preferredHeight (int width) const
{
    if (currentEntry() < 0)
        return 96;

    const int header = width < 700 ? 72 : 44;

    if (folded || shownPanel == nullptr)
        return width < 700 ? 74 : 46;

    return shownPanel->preferredHeight (width) + header;
}

// A folded or empty slot sets no limit, since no panel has to fit.
int SlotPanel::minimumWidth() const
{
    if (currentEntry() < 0 || folded || shownPanel == nullptr)
        return 0;

    return shownPanel->minimumWidth();
}

// Places the header from right to left, each button measured from the one before it, so the order
// of these lines matters. At width 800 Bypass starts at 720, Fold at 658, next at 622, Preset at
// 524 and previous at 492.
void SlotPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const bool narrow = w < 560, wide = w >= 700;

    const int bypassW = narrow ? 64 : 72;
    bypassButton.setBounds (w - bypassW - 8, 6, bypassW, 28);
    const int foldW = narrow ? 46 : 56;
    foldButton.setBounds (bypassButton.getX() - 6 - foldW, 6, foldW, 28);
    const int stepW = narrow ? 26 : 30;
    nextPresetButton.setBounds (foldButton.getX() - 6 - stepW, 6, stepW, 28);
    const int presetW = narrow ? 66 : 96;
    presetButton.setBounds (nextPresetButton.getX() - 2 - presetW, 6, presetW, 28);
    prevPresetButton.setBounds (presetButton.getX() - 2 - stepW, 6, stepW, 28);

    const int smallY = wide ? 8 : 38;
    int right = wide ? prevPresetButton.getX() - 8 : w - 8;

    for (auto* b : { &resetButton, &pasteButton, &copyButton, &redoButton, &undoButton })
    {
        b->setBounds (right - 52, smallY, 52, 24);
        // The wider gap after Copy sets Undo and Redo apart from the settings buttons.
        right = b->getX() - (b == &copyButton ? 10 : 4);
    }

    const int limit = wide ? undoButton.getX() : prevPresetButton.getX();
    // Starts at 42 to clear the number disc that paint draws from 14 to 36. At width 800 Undo
    // starts at 202, so the box is 154 wide and ends at 196; it never goes below 60 or above 166.
    effectBox.setBounds (42, 6, juce::jlimit (60, 166, limit - 48), 28);

    if (shownPanel != nullptr)
    {
        const int y = headerHeight (w);
        // A slot lower than its header gives the panel a height of 0, not a negative one.
        shownPanel->setBounds (0, y, w, std::max (0, h - y));
    }
}

//==============================================================================
void SlotPanel::paint (juce::Graphics& g)
{
    const int c = currentEntry();
    const bool bypassed = c >= 0 && model.isBypassed (c);
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colour (slotBodyColour).withAlpha ((juce::uint8) (bypassed ? 191 : 255)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (juce::Colour (slotOutlineColour));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 8.0f, 1.0f);

    auto accent = c >= 0 ? catalogueAccentColour (c) : juce::Colour (slotEmptyAccent);

    if (bypassed)
        accent = accent.withAlpha ((juce::uint8) 102);

    g.setColour (accent);
    g.fillRoundedRectangle (0.0f, 0.0f, 5.0f, h, 2.0f);
    g.fillEllipse (14.0f, 10.0f, 22.0f, 22.0f);

    g.setColour (juce::Colour (0xff111111));
    g.setFont (panelFont (13.0f, true));
    g.drawText (juce::String (slot + 1), juce::Rectangle<int> (14, 10, 22, 22), juce::Justification::centred, false);

    const int header = headerHeight (getWidth());

    if (c < 0)
    {
        g.setColour (juce::Colour (slotGreyText));
        g.setFont (panelFont (14.0f, false));
        g.drawText ("Empty slot. Choose an effect in the list above.",
                    juce::Rectangle<int> (0, header, getWidth(), getHeight() - header), juce::Justification::centred, true);
        return;
    }

    const bool wide = getWidth() >= 700;
    const int x0 = effectBox.getRight() + 8;
    // The room left for the category between the box and the next button. At width 900 Undo starts
    // at 302 and the box ends at 208, which leaves 80 px; under 50 the text is left out.
    const int free = (wide ? undoButton.getX() : prevPresetButton.getX()) - x0 - 6;

    if (free < 50)
        return;

    // Until the module exists, the catalogue supplies the name from which the category is found.
    const auto* module = model.isModuleCreated (c) ? model.moduleEffect (c) : nullptr;
    const auto name = module != nullptr ? module->name() : catalogueCategoryName (c);
    g.setColour (juce::Colour (slotGreyText));
    g.setFont (panelFont (12.0f, false));
    g.drawText (effectCategoryOf (name), juce::Rectangle<int> (x0, 6, std::min (free, 120), 28),
                juce::Justification::centredLeft, true);
}

// Runs after the children are painted, so the shade covers the effect's panel. It starts below the
// header, which keeps its buttons bright, and it is only paint: it does not stop the mouse from
// reaching the panel.
void SlotPanel::paintOverChildren (juce::Graphics& g)
{
    const int c = currentEntry();

    if (c < 0 || folded || ! model.isBypassed (c))
        return;

    const int header = headerHeight (getWidth());
    g.setColour (juce::Colour (0x9e000000));
    g.fillRoundedRectangle (0.0f, (float) header, (float) getWidth(), (float) (getHeight() - header), 8.0f);
}

} // namespace ondrel
