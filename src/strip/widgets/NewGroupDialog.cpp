/*
 * Asks for a group name in an asynchronous alert and, once confirmed, makes the group and moves
 * the selected strips into it. showNewGroupDialog builds the window and returns at once; its
 * callback passes the result, the id and the typed name to finishNewGroupDialog, which does the
 * work without needing a window.
 */
#include "strip/widgets/NewGroupDialog.h"

#include "core/Translation.h"
#include "strip/state/ChannelGroups.h"
#include "strip/ChannelStrip.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

juce::String newGroupDialogMessage (int count)
{
    return translate (count == 1 ? "Group the {1} selected channel. Group name:" : "Group the {1} selected channels. Group name:",
                      juce::String (count));
}

void showNewGroupDialog (const juce::Array<ChannelStrip*>& strips)
{
    if (strips.isEmpty())
        return;

    // Strips can be deleted while the alert is open; a SafePointer then reads as null, where a raw
    // pointer would dangle.
    juce::Array<juce::Component::SafePointer<ChannelStrip>> held;
    for (auto* strip : strips)
        held.add (strip);

    // Taken once, so the suggested name and the finished group share the same number.
    const int id = nextChannelGroupId();
    auto* dialog = new juce::AlertWindow (translate ("New Channel Group"), newGroupDialogMessage (strips.size()),
                                          juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", "Group " + juce::String (id), "Name:");
    dialog->addButton (translate ("Create"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window is deleted after its callback has run, so the callback may still read it.
    openAtPointer (*dialog, strips.getFirst());
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<juce::AlertWindow> (dialog), held, id] (int result)
                                                                  {
                                                                      // A vanished window gives an empty name, which
                                                                      // finishNewGroupDialog turns down.
                                                                      const auto text = safe != nullptr ? safe->getTextEditorContents ("name") : juce::String();
                                                                      finishNewGroupDialog (held, result, id, text);
                                                                  }),
                             true);
}

bool finishNewGroupDialog (const juce::Array<juce::Component::SafePointer<ChannelStrip>>& strips, int result,
                           int id, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (result != 1 || trimmed.isEmpty())
        return false;

    // Appended before the strips get the id, and even when none of them is still alive.
    channelGroups().push_back ({ id, trimmed, groupPalette (id) });

    juce::Array<ChannelStrip*> alive;
    for (const auto& strip : strips)
        if (auto* s = strip.getComponent())
            alive.add (s);

    setStripsGroup (alive, id);
    return true;
}

} // namespace ondrel
