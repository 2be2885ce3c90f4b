#pragma once

#include <array>

namespace ondrel
{

class ChannelStrip;

//==============================================================================
/*
    The routing lists of a strip's input, output and send boxes. Message thread.
*/

/**
    Rebuilds the input and output lists of a strip and selects the given ids (an id of 0
    or below keeps the box's selection). A Master strip never outputs to a Master (its
    output falls back to the default Master output) and a Group strip never to a Group.
    Until the full candidate lists exist, each box lists only its chosen entry, as
    `quick` asks.
*/
void buildRoutingCandidates (ChannelStrip& strip, int inputId, int outputId, bool quick);

/** Rebuilds the four send lists ("- None -" = 1 and the chosen target) and selects
    `sendIds` (null keeps each box's selection). A Master strip has no bus sends. */
void rebuildSendBoxes (ChannelStrip& strip, const std::array<int, 4>* sendIds, bool quick);

/** Updates the input box's extra-source count and the App Capture button's tooltip. */
void refreshInputExtras (ChannelStrip& strip);

} // namespace ondrel
