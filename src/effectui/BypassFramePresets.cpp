/*
 * Keeps the settings of an effect, its preset files and the preset button in step. Stepping, menu
 * choices and Save end in loadPreset() or savePreset(), which move parameter values for a built-in
 * effect and one block of state through the plug-in seam for a hosted plug-in. The current name is
 * held in the frame and in the effect, and an empty name means no named preset. It changes only
 * after a load, save, rename or delete has gone through. File paths depend on presetFolderName(),
 * which also sets the base folder. Answers from the menu and the dialogs arrive in callbacks.
 */
#include "effectui/BypassFrame.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "effects/framework/EffectPresets.h"
#include "effects/framework/InsertEffect.h"
#include "effectui/PluginSeam.h"
#include "effectui/PresetMenuItem.h"
#include "ui/OndrelLookAndFeel.h"

namespace ondrel
{

// The preset bar of the effect frame: stepping, the menu, loading, saving, renaming and
// deleting the effect's preset files.

namespace
{
// Fixed entries start at 1 because a menu result of 0 means that nothing was chosen.
constexpr int presetMenuDefault = 1;
constexpr int presetMenuSave = 2;
constexpr int presetMenuEmpty = 3;
constexpr int presetMenuShowFolder = 4;
// Presets count up from here, clear of the fixed ids: the third name gets 102, and
// presetMenuChosen() takes 100 off again to reach index 2.
constexpr int presetMenuFirst = 100;

} // namespace

//==============================================================================
void BypassFrame::setupPresetBar()
{
    // Without an effect presetBarShown stays false, so layoutPresetBar() keeps the four buttons
    // hidden.
    if (effect == nullptr)
        return;

    // Only the name is taken over. Nothing is loaded, so the settings the effect has now stay as
    // they are.
    currentPreset = effect->presetName;

    prevPresetButton.setButtonText ("<");
    nextPresetButton.setButtonText (">");
    savePresetButton.setButtonText (translate ("Save"));
    prevPresetButton.setTitle (translate ("Previous preset"));
    nextPresetButton.setTitle (translate ("Next preset"));
    savePresetButton.setTitle (translate ("Save preset"));
    presetButton.setTitle (translate ("Preset"));

    // The buttons are members of this frame, so their callbacks can hold a plain this.
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (1); };
    presetButton.onClick = [this] { showPresetMenu(); };
    savePresetButton.onClick = [this]
    {
        // The current preset is overwritten without a question.
        if (currentPreset.isNotEmpty())
            savePreset (currentPreset);
        else
            askPresetName();
    };

    addAndMakeVisible (prevPresetButton);
    addAndMakeVisible (presetButton);
    addAndMakeVisible (nextPresetButton);
    addAndMakeVisible (savePresetButton);
    presetBarShown = true;
    updatePresetButton();
}

// Reads effect without a null check, so callers must have ruled null out first. Go through this
// method for the folder name instead of calling effect->name() directly, or the preset base may
// not be set yet.
juce::String BypassFrame::presetFolderName() const
{
    // The presets live in the documents folder's preset tree; pointed there when the bar
    // first reaches for a preset file, so a frame that never does reads no folder.
    presetBaseFolder() = documentsFolder();
    return effect->name();
}

void BypassFrame::layoutPresetBar (juce::Rectangle<int> area)
{
    // The widths and gaps below add up to 22 + 2 + 112 + 2 + 22 + 3 + 44 = 207, so the bar shows
    // only where all of it fits. Change this limit together with the widths.
    const auto shown = presetBarShown && area.getWidth() > 206;

    // Visibility is set before the early return, so a bar that has become too narrow also hides
    // its buttons.
    for (auto* button : { &prevPresetButton, &presetButton, &nextPresetButton, &savePresetButton })
        button->setVisible (shown);

    if (! shown)
        return;

    auto x = area.getX();
    auto left = area.getWidth();
    // Lays out from left to right: x is the next free position and left the width that remains.
    // The limit to left keeps a button inside the area; at 207 px or more the present widths are
    // not cut.
    const auto place = [&] (juce::Component& button, int width)
    {
        const auto taken = juce::jmin (left, width);
        button.setBounds (x, area.getY(), taken, area.getHeight());
        x += taken;
        left -= taken;
    };
    const auto gap = [&] (int width)
    {
        const auto taken = juce::jmin (left, width);
        x += taken;
        left -= taken;
    };

    place (prevPresetButton, 22);
    gap (2);
    place (presetButton, 112);
    gap (2);
    place (nextPresetButton, 22);
    gap (3);
    place (savePresetButton, 44);
}

void BypassFrame::updatePresetButton()
{
    auto label = currentPreset;

    if (label.isEmpty())
        label = isHostedPlugin() ? translate ("Preset") : translate ("Default");

    presetButton.setButtonText (label);
    presetButton.getProperties().set (OndrelLookAndFeel::buttonArrowProperty, "down");
    presetButton.setTitle (translate ("Preset: {1}", label));
}

// Leaves the button's text alone, so a caller follows it with updatePresetButton().
void BypassFrame::setCurrentPreset (const juce::String& name)
{
    currentPreset = name;

    if (effect != nullptr)
        effect->presetName = name;
}

juce::StringArray BypassFrame::presetSteppingList() const
{
    if (effect == nullptr)
        return {};

    juce::StringArray list;

    // The empty name stands for the default settings. A hosted plug-in gets no such entry, because
    // loadDefaultPreset() does nothing for it.
    if (! isHostedPlugin())
        list.add ({});

    list.addArray (listEffectPresets (presetFolderName()));
    return list;
}

void BypassFrame::stepPreset (int direction)
{
    const auto list = presetSteppingList();
    const auto count = list.size();

    // Happens for a hosted plug-in without presets, and keeps the remainder below from dividing by
    // zero.
    if (count == 0)
        return;

    // Adding count keeps the left side of % from going negative: in a list of 3, a step back from
    // 0 gives (0 - 1 + 3) % 3 = 2, the last entry. A current name that is not in the list gives
    // -1; a step forward then starts at the first entry and a step back at the last.
    const auto at = list.indexOf (currentPreset);
    const auto next = at >= 0 ? (at + direction + count) % count : (direction > 0 ? 0 : count - 1);
    loadPreset (list[next]);
}

//==============================================================================
void BypassFrame::loadPreset (const juce::String& name)
{
    if (effect == nullptr)
        return;

    if (name.isEmpty())
    {
        // The defaults have no file, so this branch ends before any reading. It is the caller's
        // part to clear the name, as loadDefaultPreset() changes settings only.
        loadDefaultPreset();
        setCurrentPreset ({});
        updatePresetButton();
        return;
    }

    const auto title = translate ("Load Preset");
    const auto unreadable = translate ("The preset \"{1}\" could not be read; nothing was changed.", name);
    EffectPreset preset;

    // Read through the effect's parameters: each value held to its range (one that is not
    // finite reads as the default), so what loads is what the effect holds and saves again.
    presetFolderName();
    // The bare call above is there for its side effect, the preset base folder; the name it
    // returns is not needed. A failed read leaves before the effect or the current name is
    // touched.
    if (! loadEffectPreset (*effect, name, preset))
    {
        dialogs->showWarning (title, unreadable);
        return;
    }

    if (isHostedPlugin())
    {
        // A preset without a state would show a name whose settings were never applied.
        if (preset.state.isEmpty())
        {
            dialogs->showWarning (title, unreadable);
            return;
        }

        // A refusal returns before setCurrentPreset(), so the button goes on naming the preset
        // that was current.
        if (! EffectUi::pluginSeam().setPluginState (*effect, preset.state))
        {
            dialogs->showWarning (title, translate ("The plug-in did not accept the preset \"{1}\"; it keeps the settings it had.",
                                                    name));
            return;
        }
    }
    else
    {
        // More values than parameters, or none at all: a preset of something else.
        if (preset.values.empty() || (int) preset.values.size() > effect->numParams())
        {
            dialogs->showWarning (title, unreadable);
            return;
        }

        // Fewer values than parameters are accepted: for an effect with 14 parameters, 12 values
        // get here, while 15 or none were turned away above.
        applyEffectPresetValues (*effect, preset.values);
        // The new editor is built from the effect as it is now, so this has to come after the
        // values are applied.
        rebuildEditor();
    }

    setCurrentPreset (name);
    updatePresetButton();
}

void BypassFrame::loadDefaultPreset()
{
    if (effect == nullptr || isHostedPlugin())
        return;

    // The key source is skipped in the loop, so going back to the defaults keeps the side-chain
    // choice. An index without a definition is left alone too.
    const auto key = effect->keyParamIndex();

    for (int i = 0; i < effect->numParams(); ++i)
        if (const auto* def = effect->paramDef (i); def != nullptr && i != key)
            effect->setParamClamped (i, def->defaultValue);

    rebuildEditor();
}

void BypassFrame::loadEmptyChain()
{
    if (effect == nullptr)
        return;

    // The defaults come first; in the other order they could put a slot's default back over the
    // zero written below.
    loadDefaultPreset();

    // Slots are found by the start of the parameter's name, with the space: "Slot 1" matches and
    // "Slots" does not. Renaming those parameters would stop them from being emptied.
    for (int i = 0; i < effect->numParams(); ++i)
        if (const auto* def = effect->paramDef (i); def != nullptr && juce::String (def->name).startsWith ("Slot "))
            effect->setParamClamped (i, 0.0f);

    // loadDefaultPreset() built its editor before the slots were emptied, so the editor is built
    // once more.
    rebuildEditor();
    // The translated word is stored as the name, and buildPresetMenu() compares with the same
    // translation to set the tick.
    setCurrentPreset (translate ("Empty"));
    updatePresetButton();
}

//==============================================================================
juce::PopupMenu BypassFrame::buildPresetMenu (const juce::StringArray& names)
{
    juce::PopupMenu menu;

    if (effect == nullptr)
        return menu;

    addPresetMenuHeader (menu, presetMenuSave, presetMenuShowFolder);

    if (! isHostedPlugin())
        menu.addItem (presetMenuDefault, translate ("Default"), true, currentPreset.isEmpty());

    if (effect->typeId() == EffectTypeId::fxChain)
        menu.addItem (presetMenuEmpty, translate ("Empty"), true, currentPreset == translate ("Empty"));

    // The row buttons act after the menu has closed, and only while the frame exists.
    const juce::Component::SafePointer<BypassFrame> safe (this);
    // Turns a method that takes a preset name into the callback of a row button. The name is
    // copied into the posted call, which runs after the callback has returned.
    const auto later = [safe] (void (BypassFrame::*action) (const juce::String&))
    {
        return [safe, action] (const juce::String& presetName)
        {
            // The dismissed menu reports 0, which presetMenuChosen() ignores, so a click on a row
            // button does not also load that preset.
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::callAsync ([safe, action, presetName]
            {
                if (auto* frame = safe.getComponent())
                    (frame->*action) (presetName);
            });
        };
    };

    // An entry's id carries only its index, so the result has to be read against this same list.
    for (int i = 0; i < names.size(); ++i)
        addPresetMenuItem (menu, presetMenuFirst + i, names[i], names[i] == currentPreset, true,
                           later (&BypassFrame::deletePreset), later (&BypassFrame::renamePreset));

    return menu;
}

void BypassFrame::showPresetMenu()
{
    if (effect == nullptr)
        return;

    // The callback keeps its own copy of this list, so an id still leads to the name that was
    // shown if files change while the menu is open.
    const auto names = listEffectPresets (presetFolderName());
    const juce::Component::SafePointer<BypassFrame> safe (this);
    const auto itemHeight = beginBigMenu();

    buildPresetMenu (names).showMenuAsync (juce::PopupMenu::Options()
                                               .withTargetComponent (&presetButton)
                                               .withStandardItemHeight (itemHeight),
                                           [safe, names] (int result)
                                           {
                                               if (auto* frame = safe.getComponent())
                                                   frame->presetMenuChosen (result, names);
                                           });
}

void BypassFrame::presetMenuChosen (int result, const juce::StringArray& names)
{
    if (effect == nullptr)
        return;

    switch (result)
    {
        case 0:
            return;
        case presetMenuDefault:
            loadPreset ({});
            return;
        case presetMenuSave:
            askPresetName();
            return;
        case presetMenuEmpty:
            loadEmptyChain();
            return;
        case presetMenuShowFolder:
            showEffectPresetFolder (presetFolderName());
            return;
        default:
            break;
    }

    // Results that belong to no preset are ignored: with 5 names only 100 to 104 pass.
    if (juce::isPositiveAndBelow (result - presetMenuFirst, names.size()))
        loadPreset (names[result - presetMenuFirst]);
}

//==============================================================================
void BypassFrame::askPresetName()
{
    if (effect == nullptr)
        return;

    const auto request = EffectDialogs::TextRequest::forPresetName ("Save Preset", "Save", currentPreset);

    dialogs->askText (request, [this] (bool confirmed, const juce::String& typed)
    {
        // The name is cleaned before it is tested, so text of which nothing remains counts as a
        // cancel.
        const auto name = cleanEffectPresetName (typed);

        if (confirmed && name.isNotEmpty())
            savePresetAfterCheck (name);
    });
}

void BypassFrame::savePresetAfterCheck (const juce::String& name)
{
    // Only names from the dialog come through here; the Save button calls savePreset() directly
    // when there is a current preset.
    if (! effectPresetFile (presetFolderName(), name).exists())
    {
        savePreset (name);
        return;
    }

    dialogs->showBox (EffectDialogs::Box::replacePreset (name), [this, name] (int button)
    {
        if (button == 0)
            savePreset (name);
    });
}

void BypassFrame::savePreset (const juce::String& name)
{
    if (effect == nullptr)
        return;

    // Just one of the two parts is filled, the same one that loadPreset() asks for: state for a
    // hosted plug-in, values for a built-in effect.
    EffectPreset payload;

    if (isHostedPlugin())
        payload.state = EffectUi::pluginSeam().pluginState (*effect);
    else
        payload.values = effect->currentParamValues();

    // The preset is the current one once its file is there, which the preset list reads.
    const auto shown = [safe = juce::Component::SafePointer<BypassFrame> (this), name] (const juce::String& error)
    {
        // The window may have been closed before the result arrives; then there is no frame left
        // to update.
        auto* frame = safe.getComponent();
        if (frame == nullptr)
            return;

        if (error.isNotEmpty())
        {
            frame->dialogs->showWriteFailure (translate ("Save Preset"), error);
            return;
        }

        frame->setCurrentPreset (name);
        frame->updatePresetButton();
    };

    // An error returned here goes through the same handler as one passed to the callback, so both
    // show the same message and leave the current name alone.
    const auto error = saveEffectPreset (presetFolderName(), effect->typeId(), name, payload, shown);
    if (error.isNotEmpty())
        shown (error);
}

void BypassFrame::renamePreset (const juce::String& oldName)
{
    if (effect == nullptr)
        return;

    const auto request = EffectDialogs::TextRequest::forPresetName ("Rename Preset", "Rename", oldName);

    dialogs->askText (request, [this, oldName] (bool confirmed, const juce::String& typed)
    {
        const auto name = cleanEffectPresetName (typed);

        // An unchanged name must stop here, as the check below would find the preset's own file
        // and report the name as taken.
        if (! confirmed || name.isEmpty() || name == oldName)
            return;

        const auto title = translate ("Rename Preset");

        // Unlike saving, renaming does not offer to replace another preset.
        if (effectPresetFile (presetFolderName(), name).exists())
        {
            dialogs->showWarning (title, translate ("A preset with this name already exists."));
            return;
        }

        // A rename the file system refuses keeps the old name on the button.
        if (! renameEffectPreset (presetFolderName(), oldName, name))
        {
            dialogs->showWarning (title, translate ("The preset could not be renamed."));
            return;
        }

        // Renaming a preset other than the current one leaves the current name as it is.
        if (currentPreset == oldName)
            setCurrentPreset (name);

        updatePresetButton();
    });
}

void BypassFrame::deletePreset (const juce::String& name)
{
    if (effect == nullptr)
        return;

    EffectDialogs::Box box;
    box.icon = juce::MessageBoxIconType::QuestionIcon;
    box.title = translate ("Delete Preset");
    box.message = translate ("Delete the preset \"{1}\"?", name);
    // The order matters: the callback gets the button's index, and only 0, Delete, goes ahead.
    box.buttons = { translate ("Delete"), translate ("Cancel") };

    dialogs->showBox (box, [this, name] (int button)
    {
        if (button != 0)
            return;

        // A file that could not be deleted stays the current preset.
        if (! deleteEffectPreset (presetFolderName(), name))
        {
            dialogs->showWarning (translate ("Delete Preset"), translate ("The preset could not be deleted."));
            return;
        }

        // Only the name is cleared; the effect keeps the settings that came from the deleted
        // preset.
        if (currentPreset == name)
            setCurrentPreset ({});

        updatePresetButton();
    });
}

} // namespace ondrel
