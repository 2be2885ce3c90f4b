#include "strip/ChannelStrip.h"

#include "core/AppFolders.h"
#include "core/HelpTexts.h"
#include "core/PropertyList.h"
#include "core/Translation.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/state/ChannelPresets.h"
#include "strip/widgets/PresetPartsChooser.h"
#include "strip/StripCapture.h"
#include "strip/state/StripPresetParts.h"
#include "strip/StripSelection.h"
#include "strip/state/StripSettingsVar.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

// The preset row: the preset list, its file actions and the C / P / S / R buttons.

juce::File ChannelStrip::presetFolder() const
{
    return presetsFolder (channelType == ChannelType::instrument);
}

void ChannelStrip::refreshPresetList (const juce::String& nameToSelect)
{
    const auto folder = presetFolder();
    const auto files = listPresetFiles (folder);

    presetBox.clear (juce::dontSendNotification);
    int nextId = 1, selection = 0;

    if (! folder.getChildFile ("Default.plist").existsAsFile())
    {
        presetBox.addItem ("Default", nextId++);

        if (nameToSelect == "Default")
            selection = 1;
    }

    for (const auto& file : files)
    {
        const auto name = presetNameOf (file);

        if (name.isNotEmpty())
        {
            presetBox.addItem (name, nextId);

            if (selection == 0 && name == nameToSelect)
                selection = nextId;
        }

        ++nextId;   // a skipped file uses up its id as well
    }

    if (selection == 0)
        selection = presetBox.getNumItems() > 0 ? presetBox.getItemId (0) : 1;

    presetCount = presetBox.getNumItems();
    currentPresetId = selection;
    presetBox.setSelectedId (selection, juce::dontSendNotification);
    refreshPresetTip();
}

void ChannelStrip::refreshPresetTip()
{
    const auto shown = presetBox.getText();
    const auto help = helpText ("h.s.preset");
    presetBox.setTooltip (shown.isEmpty() ? help : shown + "\n" + help);
}

void ChannelStrip::onPresetBoxChange()
{
    const int id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    currentPresetId = id;
    loadPresetFile (presetBox.getText());
    refreshPresetTip();
}

void ChannelStrip::loadPresetFile (const juce::String& name)
{
    if (name.isEmpty())
        return;

    const auto file = presetFileIn (presetFolder(), name);

    if (! file.existsAsFile())
    {
        if (name == "Default")
            applyStripSettings (*this, defaultPresetSettings());

        return;
    }

    const auto root = readPlistFile (file);

    if (root.isObject())
        applyStripSettings (*this, mergeStripSettingsVar (*this, root));
}

StripSettings ChannelStrip::defaultPresetSettings() const
{
    StripSettings defaults;
    defaults.inputId = channelType == ChannelType::audio ? 1 : 17;
    return defaults;
}

void ChannelStrip::applyDefaultSettings()
{
    applyStripSettings (*this, defaultPresetSettings());

    if (! presetFolder().getChildFile ("Default.plist").existsAsFile())
    {
        presetBox.setSelectedId (1, juce::dontSendNotification);
        refreshPresetTip();
    }
}

void ChannelStrip::stepPreset (int delta)
{
    if (presetCount <= 0)
        return;

    const auto index = juce::jmax (0, presetBox.getSelectedItemIndex());
    const auto next = ((presetCount + index + delta) % presetCount + presetCount) % presetCount;
    presetBox.setSelectedItemIndex (next, juce::sendNotificationSync);
}

void ChannelStrip::showSavePresetDialog()
{
    auto chooser = std::make_shared<PresetParts::Chooser> (false, (unsigned int) rememberedPartsMask());
    const auto initial = presetBox.getSelectedItemIndex() > 0 ? presetBox.getText() : channelName;

    auto* window = new juce::AlertWindow (translate ("Save Channel Preset"), {}, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", initial);
    window->addCustomComponent (chooser.get());
    window->addButton (translate ("Save"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openAtPointer (*window, this);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<ChannelStrip> (this),
                                                                   dialog = juce::Component::SafePointer<juce::AlertWindow> (window),
                                                                   chooser] (int result)
                                                                  {
                                                                      const auto text = dialog != nullptr ? dialog->getTextEditorContents ("name") : juce::String();
                                                                      onSavePresetDialogResult (safe, result, text, presetPartsMask (*chooser));
                                                                  }),
                             true);
}

void ChannelStrip::deletePreset (const juce::String& name)
{
    postDeferred ([name] (ChannelStrip& s) { s.confirmAndDeletePreset (name); });
}

void ChannelStrip::renamePreset (const juce::String& name)
{
    postDeferred ([name] (ChannelStrip& s) { showRenamePresetDialog (s, name); });
}

void ChannelStrip::onPastePressed()
{
    if (! channelClipboard().holdsStrip)
        return;

    for (auto* s : selectionOrSelf (*this))
        s->pasteChannel();
}

void ChannelStrip::onResetPressed()
{
    for (auto* s : selectionOrSelf (*this))
        s->applyDefaultSettings();
}

} // namespace ondrel
