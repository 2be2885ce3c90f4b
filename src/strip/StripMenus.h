#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    What the strip's menus keep and share: the seven sections that the section menu
    copies, pastes and resets (0 Fader, 1 Pan, 2 Output, 3 Sends, 4 Insert, 5 Input,
    6 Filter), the section and fader-value clipboards, and the meter source over several
    strips. The clipboards live for the process and are shared by all strips. Message
    thread.
*/

/** The English name of a section ("Fader", "Pan", ...); empty outside 0..6. */
juce::String sectionName (int section);

/** The stored-settings keys of a section, in table order; empty outside 0..6. */
const juce::StringArray& sectionKeys (int section);

/** The copied keys of one section: section -1 and a void object until the first copy. */
struct SectionClipboard
{
    int section = -1;
    juce::var object;
};
SectionClipboard& sectionClipboard();

/** A copied fader value (dB). */
struct FaderValueClipboard
{
    double value = 0.0;
    bool hasValue = false;
};
FaderValueClipboard& faderValueClipboard();

/** Sets meter source `source` (0 Input, 1 Pre Fader, 2 Post Fader) on the strip, then on
    its edit targets when `selected`, else on every strip beside it when `all`, and
    announces it. */
void applyMeterSource (ChannelStrip& strip, bool all, bool selected, int source);

} // namespace ondrel
