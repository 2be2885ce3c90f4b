/*
 * Copies a strip's entry into one process-wide record and writes it onto other strips. The entry
 * is built first; then entry, type and flag are replaced together. Pasting edits a clone, so one
 * copy can be pasted again and again.
 */
#include "strip/state/ChannelClipboard.h"

#include "strip/state/ChannelPresets.h"
#include "strip/ChannelStrip.h"
#include "strip/StripCapture.h"
#include "strip/state/StripEntry.h"
#include "strip/StripSelection.h"

namespace ondrel
{

ChannelClipboard& channelClipboard()
{
    static ChannelClipboard clipboard;
    return clipboard;
}

void copyStripToClipboard (ChannelStrip& strip, int partMask)
{
    juce::var entry;
    {
        const ScopedPluginStateForm form (true);
        entry = stripSettingsToPresetVar (writeStripEntry (strip), partMask);
    }

    auto& clipboard = channelClipboard();
    clipboard.entry = entry;
    clipboard.channelType = (int) strip.getType();
    clipboard.holdsStrip = true;
}

void ChannelStrip::pasteChannel()
{
    const auto& source = channelClipboard().entry;
    if (source.getDynamicObject() == nullptr)
        return;

    // The target keeps its name, its group and its place in a stack.
    auto entry = source.clone();
    auto& object = *entry.getDynamicObject();
    object.setProperty ("group", (int) groupNumber);

    // The copied keys go first because the lines below write only values that are set: without
    // this, an unstacked target would take over the source's place in a stack.
    for (const auto* key : { "name", "stackOf", "stackHead", "stackCollapsed", "stackPrevOut" })
        object.removeProperty (juce::Identifier (key));

    if (stackOf > 0)
        object.setProperty ("stackOf", (int) stackOf);
    if (stackHead)
        object.setProperty ("stackHead", true);
    if (stackCollapsed)
        object.setProperty ("stackCollapsed", true);
    if (stackPrevOut > 0)
        object.setProperty ("stackPrevOut", (int) stackPrevOut);

    readStripEntry (*this, entry);
    repaint();
}

void pasteChannelToSelection()
{
    if (! channelClipboard().holdsStrip)
        return;

    // The loop runs over an array of its own, so a paste that touched the selection would not
    // disturb it.
    const juce::Array<ChannelStrip*> selection (selectedStrips());
    for (auto* strip : selection)
        if (strip != nullptr)
            strip->pasteChannel();
}

} // namespace ondrel
