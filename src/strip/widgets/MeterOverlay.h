#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{
class ChannelStrip;
}

namespace ondrel::StripWidgets
{

//==============================================================================
/**
    The transparent layer over a strip's meter (ChannelStrip::MeterOverlay), so the
    meter can repaint without the strip's face. It lives in the strip's parent, not in
    the strip, takes no mouse clicks, is not accessible and paints unclipped.
    Message thread.
*/
class MeterOverlay : public juce::Component
{
public:
    explicit MeterOverlay (ChannelStrip& owner);
    ~MeterOverlay() override;

    ChannelStrip& getStrip() noexcept { return strip; }

    void paint (juce::Graphics&) override;

private:
    ChannelStrip& strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterOverlay)
};

} // namespace ondrel::StripWidgets
