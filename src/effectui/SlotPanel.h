#pragma once

#include "effects/framework/EffectRegistryTable.h"
#include "effectui/EffectDialogs.h"
#include "effectui/FxModel.h"
#include "effectui/PanelBase.h"
#include "effectui/PluginSeam.h"
#include "ui/ArrowSafeComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    One slot of the FX Chain view: a header (the effect chooser, the preset buttons, fold,
    bypass, undo, redo, copy, paste, reset) over the editor panel of the slot's effect.
    It reads and changes the chain only through the Model, and shows a panel the view owns.
    Effect-list item ids: 1 the empty slot, catalogue index + 2 an effect, searchItemId
    "Search Plugin". Message thread.
*/
class SlotPanel : public juce::Component
{
public:
    using PanelFor = std::function<PanelBase* (int catalogueIndex)>;

    static constexpr int emptyItemId = 1;
    static constexpr int searchItemId = 0x3ffff;
    static constexpr int lipSyncDelayEntry = findBuiltInEffect (EffectTypeId::lipSyncDelay)->cataloguePosition;

    // Preset menu results.
    static constexpr int presetDefault = 1;
    static constexpr int presetSave = 2;
    static constexpr int presetShowFolder = 4;
    static constexpr int presetFirst = 100;

    SlotPanel (EffectStrip::Model& model, int slot, PanelFor panelFor, std::function<void()> onChanged);
    ~SlotPanel() override;

    /** Brings every widget in line with the model (list, buttons, titles, shown panel). */
    void refresh();
    /** The view's tick: the shown panel's tick, Paste's enablement, the Bypass toggle. */
    void tick();

    int headerHeight (int width) const;
    int preferredHeight (int width) const;
    /** The narrowest the slot can be laid out: what its open panel needs (0: any width). */
    int minimumWidth() const;

    void setFolded (bool folded, bool announce);
    bool isFolded() const noexcept { return folded; }

    /** Acts on an effect-list id: 1 empties the slot, index + 2 places that entry. */
    void chooseEffect (int itemId);
    void effectBoxChanged();
    void toggleBypass();
    void copySettings();
    void pasteSettings();
    void resetSettings();

    /** Whether an entry may be chosen here (not placed in another slot). */
    bool isFreeHere (int entry) const;
    /** Whether the list offers an entry at all (Lip Sync Delay only while placed). */
    bool isListed (int entry) const;
    /** The search list's entries: every listed entry free here, in menu order. */
    std::vector<EffectUi::PluginSeam::SearchEntry> searchEntries() const;

    // Presets.
    void stepPreset (int direction);
    void showPresetMenu();
    juce::PopupMenu buildPresetMenu (const juce::StringArray& list);
    void applyPresetChoice (int result, const juce::StringArray& list, const juce::String& effectName);
    void askPresetName (const juce::String& effectName);
    void savePreset (const juce::String& name, const juce::String& effectName);
    void renamePreset (const juce::String& effectName, const juce::String& presetName);
    void deletePreset (const juce::String& effectName, const juce::String& presetName);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The catalogue entries in the order the effect list shows them: the registry's rows
        by their FX Chain menu position. */
    static const std::vector<int>& effectMenuOrder();

    /** The slot's current entry (-1 empty). */
    int currentEntry() const;
    PanelBase* getShownPanel() const noexcept { return shownPanel; }
    int getSlot() const noexcept { return slot; }

    juce::String currentPresetName;

    ArrowSafeComboBox effectBox;
    juce::TextButton prevPresetButton, nextPresetButton, foldButton, bypassButton, presetButton,
                     undoButton, redoButton, copyButton, pasteButton, resetButton;

private:
    void rebuildEffectList (int current);
    void announceText (const juce::String& text) const;
    juce::String entryName (int entry) const;
    InsertEffect* currentModule() const;
    bool modulePasteEnabled() const;
    void setParamsToDefaults (InsertEffect& module) const;

    EffectStrip::Model& model;
    const int slot;
    PanelFor panelFor;
    std::function<void()> onChanged;
    PanelBase* shownPanel = nullptr;
    bool updating = false;
    bool folded = false;
    std::unique_ptr<EffectDialogs> dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotPanel)
};

} // namespace ondrel
