#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "ui/Announce.h"

namespace ondrel
{

juce::Component::SafePointer<ChannelStrip>& ChannelStrip::presetModeStrip()
{
    static juce::Component::SafePointer<ChannelStrip> strip;
    return strip;
}

void ChannelStrip::enterPresetMode()
{
    auto& current = presetModeStrip();

    if (current.getComponent() == this)
        return;

    auto* previous = current.getComponent();
    current = this;

    if (previous != nullptr)
        previous->repaint();

    repaint();

    if (isScreenReaderActive())
        announce (channelName + translate (": preset mode, left and right change the preset"));
}

juce::Rectangle<int> ChannelStrip::presetCaptionLine() const
{
    return areas.preset.withHeight (juce::jmin (14, areas.preset.getHeight()));
}

} // namespace ondrel
