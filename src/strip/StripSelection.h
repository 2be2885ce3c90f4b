#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The strip selection, one for the whole process: the selected strips in the order of
    selection, the anchor of a range selection and the strip a lasso started on. The
    references outside the list are weak, and a strip's teardown takes itself out of all
    of them, so no later gesture reaches a deleted strip. Message thread.
*/

/** The selected strips, in the order of selection, each once. */
juce::Array<ChannelStrip*>& selectedStrips();

/** Where the next Shift-click range starts (may name a strip that is no longer selected). */
juce::Component::SafePointer<ChannelStrip>& selectionAnchor();

/** The strip the running lasso drag began on; empty while no lasso runs. */
juce::Component::SafePointer<ChannelStrip>& lassoStrip();

/** Deselects every selected strip, the most recently selected first (flag cleared, repainted). */
void clearStripSelection();

/** Takes the strip out of the selection list (every occurrence); the strip's teardown calls it. */
void unregisterStrip (ChannelStrip& strip);

/**
    The other strips that repeat an edit made on `strip`: the other selected strips when
    it is selected together with others (in selection order), then the other strips of
    its parent with its group number when that is above 0 (in child order); each once,
    never the strip itself. A test may replace the rule (editTargetsOverride).
*/
juce::Array<ChannelStrip*> editTargetStrips (ChannelStrip& strip);

/** When set, editTargetStrips answers with this instead of its own rule. */
std::function<juce::Array<ChannelStrip*> (ChannelStrip&)>& editTargetsOverride();

/** The ChannelStrip children of the strip's parent in child order (the strip alone
    when it has no parent). */
juce::Array<ChannelStrip*> siblingStrips (ChannelStrip& strip);

} // namespace ondrel
