/*
 * Lets the user choose which parts of a channel to copy and puts them on the clipboard. The dialog
 * does not block: showing it returns at once, and the finishing method runs when it closes. The
 * chosen mask is remembered and preset in the next dialog.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/widgets/PresetPartsChooser.h"
#include "strip/state/StripPresetParts.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

void ChannelStrip::showCopyChannelDialog()
{
    auto chooser = std::make_shared<PresetParts::Chooser> (true, (unsigned int) rememberedPartsMask());

    auto* window = new juce::AlertWindow (translate ("Copy Channel"), {}, juce::MessageBoxIconType::NoIcon, this);
    window->addCustomComponent (chooser.get());
    window->addButton (translate ("Copy"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openAtPointer (*window, this);
    // The last argument has the window deleted when it is dismissed. The callback shares the
    // chooser, which the window does not own, so its choice can still be read.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<ChannelStrip> (this), chooser] (int result)
                                                                  {
                                                                      finishCopyChannelDialog (safe, result, presetPartsMask (*chooser));
                                                                  }),
                             true);
}

bool ChannelStrip::finishCopyChannelDialog (juce::Component::SafePointer<ChannelStrip> strip, int result, int mask)
{
    auto* s = strip.getComponent();

    // Cancel leaves the remembered mask as it was, and so does a strip deleted while the dialog
    // was open.
    if (result != 1 || s == nullptr)
        return false;

    // An empty choice is remembered too, and copies nothing.
    rememberedPartsMask() = mask;

    if (mask == 0)
        return false;

    copyStripToClipboard (*s, mask);
    return true;
}

} // namespace ondrel
