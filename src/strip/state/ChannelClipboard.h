#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/** The one channel clipboard of the process: the entry of the strip copied last (whole,
    or trimmed to chosen parts and marked "partial"), that strip's channel type, and
    whether a strip was ever copied. Every copy replaces it; it is never cleared. */
struct ChannelClipboard
{
    juce::var entry;
    int channelType = -1;
    bool holdsStrip = false;
};

/** The process-wide clipboard. Message thread. */
ChannelClipboard& channelClipboard();

/** Copies the parts of `partMask` (bit i = preset part i; 63 = all) of the strip's entry
    into the clipboard, hosted plug-in states as text whatever keepPluginStateInline says
    (the flag is restored afterwards). Message thread. */
void copyStripToClipboard (ChannelStrip& strip, int partMask);

/** Pastes the clipboard onto each selected strip in selection order; nothing while the
    clipboard holds no strip. Message thread. */
void pasteChannelToSelection();

} // namespace ondrel
