#include "strip/ChannelStrip.h"

namespace ondrel
{

// The strip's editors: name editor.

void ChannelStrip::showNameEditor() {}

void ChannelStrip::closeNameEditor (bool commit)
{
    if (nameEditor == nullptr)
        return;

    // The member is cleared first, so a focus change while the editor goes finds none.
    auto editor = std::move (nameEditor);
    const auto text = editor->getText().trim();
    editor.reset();

    if (commit && text.isNotEmpty() && text != channelName)
        setChannelName (text);
}

} // namespace ondrel
