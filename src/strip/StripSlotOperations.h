#pragma once

#include <vector>

namespace ondrel
{

class ChannelStrip;

/**
    Copies the listed sends of `source` (in order) into the send rows of `target` from
    `firstRow` on, stopping after row 3: each arriving send pushes the target's sends at
    and below its row one row down (the last one is lost). A row takes the source send's
    destination when its chooser offers it (with level, position and mute), else None.
    Unless `copy`, the source sends that arrived are then set to None. Returns the number
    that arrived. Message thread.
*/
int copySendsBetweenStrips (ChannelStrip& source, ChannelStrip& target, int firstRow,
                            const std::vector<int>& sends, bool copy);

} // namespace ondrel
