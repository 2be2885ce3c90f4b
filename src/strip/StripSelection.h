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
    Clears the selection and selects every visible strip child of `parent` whose span
    meets the horizontal range x1..x2 (parent coordinates, either order; a strip whose
    left edge is the right end is included, one whose right edge is the left end is not).
    The first strip selected becomes the selection anchor. Used by the lasso.
*/
void selectStripsInRange (juce::Component& parent, int x1, int x2);

/** While a lasso runs: selects the strips between the lasso's start and the pointer's
    current x, as the view scrolls under a still pointer. Nothing without a lasso strip
    or its parent. */
void updateLassoSelection();

/**
    The other strips that repeat an edit made on `strip`: the other selected strips when
    it is selected together with others (in selection order), then the other strips of
    its parent with its group number when that is above 0 (in child order); each once,
    never the strip itself. Visibility plays no part.
*/
juce::Array<ChannelStrip*> editTargetStrips (ChannelStrip& strip);

/** The strips a command started on `strip` acts on: the whole selection (in selection
    order) when the strip belongs to a selection of two or more, else the strip alone. */
juce::Array<ChannelStrip*> selectionOrSelf (ChannelStrip& strip);

/** The ChannelStrip children of the strip's parent in child order (the strip alone
    when it has no parent). */
juce::Array<ChannelStrip*> siblingStrips (ChannelStrip& strip);

} // namespace ondrel
