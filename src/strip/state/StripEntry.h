#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The document form of one strip: a dictionary holding its identity ("type", "index"),
    its look, its group and stack fields, its mute / solo / safe switches, its settings
    object and a few view details. Scenes keep one per strip, and duplicating, importing
    and the channel clipboard go through it too. The key order and the value forms are a
    file format:

        type, index, name, colour, icon, group, [hidden], [stackOf], [stackHead],
        [padsChannel], [stackCollapsed], [stackPrevOut], mute, solo, safe, settings,
        [preset], [fxWin]

    (bracketed keys only when set). An entry trimmed to some parts of a strip carries
    "partial" = true. Message thread.
*/

/** An ARGB value as lower-case hexadecimal digits without prefix or leading zeros
    (0xFF4A6488 → "ff4a6488", 0x0F → "f", 0 → "0"). */
juce::String colourHexText (juce::uint32 argb);

/** The 32-bit value of the hexadecimal digits in `text`, either case; other characters
    are skipped. */
juce::uint32 colourFromHexText (const juce::String& text);

/** The strip's entry now; its settings are captured as keepPluginStateInline asks. */
juce::var writeStripEntry (ChannelStrip& strip);

/** The strip's entry now around `settings`, the stored form of its settings as they are
    (one written before, while they stay the same). */
juce::var writeStripEntry (ChannelStrip& strip, const juce::var& settings);

/** Applies an entry (full, or partial laid over the strip's current state) to the strip:
    settings, preset choice, editor sizes, name, colour, icon, group and stack fields, the
    switches (quietly, so nothing spreads). A value that is not a dictionary is ignored.
    "type" and "index" are not read: the caller chose the strip. */
void readStripEntry (ChannelStrip& strip, const juce::var& entry);

/** Reads a strip reference { "type", "index" }: true, with both set, when the value is a
    dictionary whose type is 0..4 and whose index is 1 or more (a missing type counts as
    -1, a missing index as 0). */
bool readStripRef (const juce::var& ref, int& type, int& index);

/** An editor size read from a document, made safe to open: (0, 0) unless both numbers are
    positive, else each number at most that of the main display's user area (8192
    without a display). */
juce::Point<int> storedEditorSize (juce::int64 width, juce::int64 height);

} // namespace ondrel
