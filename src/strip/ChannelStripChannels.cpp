#include "strip/ChannelStrip.h"

#include "engine/RoutingIds.h"
#include "strip/routing/ListRebuildQueue.h"
#include "strip/routing/RoutingCandidates.h"

#include <algorithm>
#include <vector>

namespace ondrel
{

// What the mixer window sets on the strips it adds, arranges and removes.

namespace
{
/** Inside a routing batch the lists hold the chosen entries only and the full rebuild
    waits in the queue; otherwise the routing signature follows at once. */
void finishRoutingSet (ChannelStrip& strip)
{
    if (isInRoutingBatch())
    {
        queueListRebuild (strip, false);
        strip.repaint();
        return;
    }

    strip.repaint();
    routingSignature (strip);
}
} // namespace

void ChannelStrip::setInputId (int sourceId)
{
    buildRoutingCandidates (*this, sourceId, 0, isInRoutingBatch());
    finishRoutingSet (*this);
}

void ChannelStrip::setOutputId (int destinationId)
{
    buildRoutingCandidates (*this, 0, destinationId, isInRoutingBatch());
    finishRoutingSet (*this);
}

void ChannelStrip::dropOutputDestination (int group)
{
    const int dropped = destinationIdForGroup (group);

    std::vector<int> outputs { outputBox.getSelectedId() };
    for (auto id : outputExtra)
        if (id > 0)
            outputs.push_back (id);

    const auto before = outputs.size();
    outputs.erase (std::remove (outputs.begin(), outputs.end(), dropped), outputs.end());

    if (outputs.size() == before)
        return;

    outputExtra.fill (0);
    for (size_t i = 1; i < outputs.size() && i - 1 < outputExtra.size(); ++i)
        outputExtra[i - 1] = outputs[i];

    setOutputId (outputs.empty() ? destinationIdForMaster (1) : outputs.front());
}

void ChannelStrip::setStripPosition (int position, int count)
{
    if (position == stripPosition && count == stripCount)
        return;

    stripPosition = position;
    stripCount = count;
    refreshAccessibleTitles();
}

} // namespace ondrel
