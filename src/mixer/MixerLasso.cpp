// The strip container's lasso selection.

#include "mixer/MainComponent.h"

#include "strip/StripSelection.h"

namespace ondrel
{

void MainComponent::selectStripsInLasso (int fromX, int toX)
{
    const int lo = juce::jmin (fromX, toX), hi = juce::jmax (fromX, toX);
    clearStripSelection();

    ChannelStrip* first = nullptr;
    for (auto* strip : strips)
    {
        // A strip spanning 100 to 180 is taken by a lasso that ends at 100 but not by one that
        // starts at 180, since the right edge is exclusive.
        if (! strip->isVisible() || strip->getX() > hi || strip->getRight() <= lo)
            continue;
        strip->setSelected (true);
        if (first == nullptr)
            first = strip;
    }

    if (first != nullptr)
        selectionAnchor() = first;
}

} // namespace ondrel
