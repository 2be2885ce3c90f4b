// The two small listeners that keep the strips in step with the rest of the application:
// preset mode ends on a press elsewhere, and a change of the known plug-ins refills the
// insert lists that were built.

#include "mixer/MainComponent.h"

#include "strip/ChannelStrip.h"

namespace ondrel
{

void MainComponent::PresetModeWatcher::mouseDown (const juce::MouseEvent& e)
{
    auto& current = ChannelStrip::presetModeStrip();
    auto* strip = current.getComponent();

    if (strip == nullptr)
        return;

    // A press on a strip's own caption line (not on one of its controls) keeps the mode;
    // the strip has already made itself the preset-mode strip when it was another one.
    if (auto* pressed = dynamic_cast<ChannelStrip*> (e.eventComponent))
        if (pressed->presetCaptionLine().contains (e.getEventRelativeTo (pressed).getPosition()))
            return;

    current = nullptr;
    strip->repaint();
}

void MainComponent::refreshAllInsertSlotLists()
{
    for (auto* strip : strips)
    {
        for (int k = 0; k < ChannelStrip::numInsertSlots; ++k)
        {
            const auto s = (size_t) k;

            // A plug-in the list brings back loads into the slots that wait for it.
            strip->reloadWaitingPlugin (k);

            if (! strip->listBuilt[s])
            {
                strip->refreshPluginItemText (k);
                continue;
            }

            strip->listBuilt[s] = false;
            strip->refreshInsertSlotBox (k);
        }
    }
}

} // namespace ondrel
