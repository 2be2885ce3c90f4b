#pragma once

#include "strip/state/StripSettings.h"

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The two roads between a live strip and its settings record: every scene, project,
    channel preset, clipboard copy, section copy and undo step goes through them.
    Neither touches the engine: the next interface tick pushes the widgets; only insert
    effects reach the engine at once, through the slots' atomic pointers. Message thread.
*/

/** Whether captures hold a hosted plug-in's state as its text (true, at start) or as a
    "#ps:" handle into the plug-in state pool. Callers set it around their captures and
    restore it afterwards (ScopedPluginStateForm). */
bool& keepPluginStateInline() noexcept;

/** Sets keepPluginStateInline for its lifetime and restores the previous value. */
struct ScopedPluginStateForm
{
    explicit ScopedPluginStateForm (bool inlineState) noexcept : previous (keepPluginStateInline())
    {
        keepPluginStateInline() = inlineState;
    }
    ~ScopedPluginStateForm() { keepPluginStateInline() = previous; }

    ScopedPluginStateForm (const ScopedPluginStateForm&) = delete;
    ScopedPluginStateForm& operator= (const ScopedPluginStateForm&) = delete;

    const bool previous;
};

/** Everything set on the strip now, read from its widgets, members and insert slots. A
    slot whose plug-in is loading or failed gives its kept name and state and no values. */
StripSettings captureStripSettings (ChannelStrip& strip);

/** Sets the strip from a record: routing, gain, MIDI, phase, filters and followers, pan,
    fader, meter source, insert slots and sends, quietly (nothing spreads to other strips,
    the filter labels stay dark), clamping what is out of range. Inserts of another kind
    are made (prepared) or loaded (asynchronously, their values set on completion). */
void applyStripSettings (ChannelStrip& strip, const StripSettings& settings);

} // namespace ondrel
