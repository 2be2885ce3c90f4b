/*
 * Turns header clicks into preset actions on the slot's module. Stepping and the menu both arrive
 * at applyPresetChoice as a result number, where presetFirst + i means entry i of the list passed
 * along, so the number and its list must stay together. Saving, renaming and deleting go through
 * dialogs that answer later, so their callbacks check again what may have changed meanwhile. The
 * preset folder is shared state, set to the documents folder before preset files are touched.
 */
#include "effectui/SlotPanel.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "effects/framework/EffectPresets.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/PresetMenuItem.h"
#include "ui/Announce.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

// The presets of an FX Chain slot: the same files as the effect's own window, stepped,
// chosen, saved, renamed and deleted from the slot's header.

namespace
{
/** The slot's module and its preset folder's name, or null when the slot has none. */
InsertEffect* slotPresetModule (EffectStrip::Model& model, int slot)
{
    const int c = model.slotEffect (slot);

    if (c < 0 || ! model.isModuleCreated (c))
        return nullptr;

    // A side effect the callers rely on: they list and load presets right after this call. It is
    // not reached when there is no module.
    presetBaseFolder() = documentsFolder();
    return model.moduleEffect (c);
}
} // namespace

// Steps through a ring with Default at 0 and the saved presets from 1. A current name no longer in
// the list gives indexOf -1, so it counts as Default.
void SlotPanel::stepPreset (int direction)
{
    auto* m = slotPresetModule (model, slot);

    if (m == nullptr)
        return;

    const auto effectName = m->name();
    const auto list = listEffectPresets (effectName);
    const int n = list.size() + 1;
    const int at = currentPresetName.isEmpty() ? 0 : list.indexOf (currentPresetName) + 1;
    // The second modulo handles negative steps. With three presets n is 4, and stepping back from
    // Default gives -1, then 3, which is result 102: the last preset.
    const int q = ((at + direction) % n + n) % n;
    applyPresetChoice (q == 0 ? presetDefault : presetFirst - 1 + q, list, effectName);
}

juce::PopupMenu SlotPanel::buildPresetMenu (const juce::StringArray& list)
{
    juce::PopupMenu menu;
    auto* m = slotPresetModule (model, slot);

    if (m == nullptr)
        return menu;

    const auto effectName = m->name();
    addPresetMenuHeader (menu, presetSave, presetShowFolder);
    addPresetMenuItem (menu, presetDefault, translate ("Default"), false, false, {});

    // The row buttons act after the menu has closed, and only while the panel exists.
    const juce::Component::SafePointer<SlotPanel> safe (this);
    // Makes a row's callback from a member function. The effect's name is copied in, so the
    // callback does not depend on the module still being there.
    const auto later = [safe, effectName] (void (SlotPanel::*action) (const juce::String&, const juce::String&))
    {
        return [safe, action, effectName] (const juce::String& presetName)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            // Puts the action off to a later message, letting the click's own handling finish
            // before a dialog opens.
            juce::MessageManager::callAsync ([safe, action, effectName, presetName]
            {
                if (auto* panel = safe.getComponent())
                    (panel->*action) (effectName, presetName);
            });
        };
    };

    for (int i = 0; i < list.size(); ++i)
        addPresetMenuItem (menu, presetFirst + i, list[i], false, true, later (&SlotPanel::deletePreset),
                           later (&SlotPanel::renamePreset));

    return menu;
}

void SlotPanel::showPresetMenu()
{
    auto* m = slotPresetModule (model, slot);

    if (m == nullptr)
        return;

    const auto effectName = m->name();
    const auto list = listEffectPresets (effectName);
    // The menu also outlives this call. The list is captured with it, so a result still points to
    // the preset that was shown even if the folder has changed since.
    const juce::Component::SafePointer<SlotPanel> safe (this);
    const auto itemHeight = beginBigMenu();

    buildPresetMenu (list).showMenuAsync (juce::PopupMenu::Options()
                                              .withTargetComponent (&presetButton)
                                              .withStandardItemHeight (itemHeight),
                                          [safe, list, effectName] (int result)
                                          {
                                              // A result of 0 means the menu was closed without a
                                              // choice.
                                              if (auto* panel = safe.getComponent(); panel != nullptr && result != 0)
                                                  panel->applyPresetChoice (result, list, effectName);
                                          });
}

// Fetches the module afresh, because the slot may have changed while the menu was open.
void SlotPanel::applyPresetChoice (int result, const juce::StringArray& list, const juce::String& effectName)
{
    auto* m = slotPresetModule (model, slot);

    if (m == nullptr)
        return;

    if (result == presetDefault)
    {
        setParamsToDefaults (*m);
        announceText (effectName + " preset Default");
        currentPresetName = {};
        refresh();
        return;
    }

    if (result == presetSave)
    {
        askPresetName (effectName);
        return;
    }

    if (result == presetShowFolder)
    {
        showEffectPresetFolder (effectName);
        return;
    }

    const int i = result - presetFirst;

    // Rejects numbers that belong to no list entry, including those below presetFirst, which give
    // a negative index.
    if (! juce::isPositiveAndBelow (i, list.size()))
        return;

    EffectPreset preset;

    // A preset that fails to load leaves the parameters and the current name as they were.
    if (! loadEffectPreset (*m, list[i], preset))
        return;

    // Fewer values than the effect has parameters are accepted; a longer set is not applied.
    if (m->numParams() > 0 && (int) preset.values.size() <= m->numParams())
        applyEffectPresetValues (*m, preset.values);

    announceText (effectName + " preset " + list[i]);
    currentPresetName = list[i];
    refresh();
}

void SlotPanel::askPresetName (const juce::String& effectName)
{
    const auto request = EffectDialogs::TextRequest::forPresetName ("Save Preset", "Save");

    // The callbacks hold a plain this, so they depend on the panel's own dialogs object not
    // calling back once the panel is gone.
    dialogs->askText (request, [this, effectName] (bool confirmed, const juce::String& typed)
    {
        const auto name = cleanEffectPresetName (typed);

        // Tested on the cleaned name, so typing only characters that cleaning removes also ends
        // here.
        if (! confirmed || name.isEmpty())
            return;

        presetBaseFolder() = documentsFolder();

        if (! effectPresetFile (effectName, name).existsAsFile())
        {
            savePreset (name, effectName);
            return;
        }

        // An existing preset is replaced only on button 0; any other answer keeps it.
        dialogs->showBox (EffectDialogs::Box::replacePreset (name), [this, name, effectName] (int button)
        {
            if (button == 0)
                savePreset (name, effectName);
        });
    });
}

void SlotPanel::savePreset (const juce::String& name, const juce::String& effectName)
{
    // The slot may have changed while the dialog was open.
    auto* m = slotPresetModule (model, slot);

    // Without the name check, another effect's values could be written into this effect's preset
    // folder.
    if (m == nullptr || m->name() != effectName)
        return;

    EffectPreset payload;
    payload.values = m->currentParamValues();
    // Said once the file is there.
    const auto shown = [safe = juce::Component::SafePointer<SlotPanel> (this), name] (const juce::String& error)
    {
        auto* panel = safe.getComponent();
        if (panel == nullptr)
            return;

        if (error.isNotEmpty())
            panel->dialogs->showWriteFailure (translate ("Save Preset"), error);
        else
            panel->announceText ("Preset " + name + " saved");
    };

    // An error returned at once goes through the same callback as a later outcome, so both are
    // reported alike.
    const auto error = saveEffectPreset (effectName, m->typeId(), name, payload, shown);
    if (error.isNotEmpty())
        shown (error);
}

void SlotPanel::renamePreset (const juce::String& effectName, const juce::String& oldName)
{
    presetBaseFolder() = documentsFolder();

    // Only a name the folder lists is renamed.
    if (! listEffectPresets (effectName).contains (oldName))
        return;

    const auto request = EffectDialogs::TextRequest::forPresetName ("Rename Preset", "Rename", oldName);

    dialogs->askText (request, [this, effectName, oldName] (bool confirmed, const juce::String& typed)
    {
        const auto name = cleanEffectPresetName (typed);

        // Keeping the old name is not an error and ends quietly; without this test the existence
        // check below would warn about the preset itself.
        if (! confirmed || name.isEmpty() || name == oldName)
            return;

        presetBaseFolder() = documentsFolder();
        const auto title = translate ("Rename Preset");

        // Unlike saving, renaming does not offer to replace: a name in use is refused.
        if (effectPresetFile (effectName, name).exists())
        {
            dialogs->showWarning (title, translate ("A preset with this name already exists."));
            return;
        }

        if (! renameEffectPreset (effectName, oldName, name))
            dialogs->showWarning (title, translate ("The preset could not be renamed."));
    });
}

void SlotPanel::deletePreset (const juce::String& effectName, const juce::String& presetName)
{
    presetBaseFolder() = documentsFolder();

    if (! listEffectPresets (effectName).contains (presetName))
        return;

    EffectDialogs::Box box;
    box.icon = juce::MessageBoxIconType::QuestionIcon;
    box.title = translate ("Delete Preset");
    box.message = translate ("Delete the preset \"{1}\"?", presetName);
    // The order matters: the callback takes button 0 as Delete, and any other answer cancels.
    box.buttons = { translate ("Delete"), translate ("Cancel") };

    dialogs->showBox (box, [this, effectName, presetName] (int button)
    {
        if (button != 0)
            return;

        // Set again because other code may have pointed the shared folder elsewhere while the box
        // was open.
        presetBaseFolder() = documentsFolder();

        if (! deleteEffectPreset (effectName, presetName))
        {
            dialogs->showWarning (translate ("Delete Preset"), translate ("The preset could not be deleted."));
            return;
        }

        announceText ("Preset " + presetName + " deleted");
    });
}

} // namespace ondrel
