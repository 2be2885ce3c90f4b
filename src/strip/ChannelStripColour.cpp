/*
 * Opens a colour picker for the strip and applies each change at once to the selected strips, or
 * to this one alone. The picker listens to itself through a forwarder and reaches the strip by a
 * safe pointer, as its call-out box can outlive the strip.
 */
#include "strip/ChannelStrip.h"

#include "strip/state/ChangeForwarder.h"
#include "strip/StripSelection.h"

namespace ondrel
{
namespace
{
/** The colour selector of the picker, with the forwarder that applies each change. */
class ChannelColourSelector : public juce::ColourSelector
{
public:
    explicit ChannelColourSelector (ChannelStrip& strip)
        : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                | juce::ColourSelector::showColourspace),
          forwarder ([this, safe = juce::Component::SafePointer<ChannelStrip> (&strip)]
                     {
                         if (auto* s = safe.getComponent())
                             s->applyPickedColour (getCurrentColour());
                     })
    {
        setName ("Channel Colour");
        // Set silently and before the listener is added, so opening the picker recolours nothing.
        setCurrentColour (strip.colour, juce::dontSendNotification);
        setColour (juce::ColourSelector::backgroundColourId, juce::Colour (0xff2a2a2e));
        setSize (300, 300);
        addChangeListener (&forwarder);
    }

    // The forwarder member is destroyed before the base class that broadcasts to it, so it has to
    // be taken off first.
    ~ChannelColourSelector() override { removeChangeListener (&forwarder); }

private:
    ChangeForwarder forwarder;
};
} // namespace

void ChannelStrip::showColourPicker()
{
    auto selector = std::make_unique<ChannelColourSelector> (*this);
    auto anchor = getScreenBounds();
    anchor = anchor.removeFromBottom (juce::jmin (28, anchor.getHeight()));
    juce::CallOutBox::launchAsynchronously (std::move (selector), anchor, nullptr);
}

void ChannelStrip::applyPickedColour (juce::Colour picked)
{
    // A colour with transparency from the picker is stored fully opaque.
    const auto opaque = picked.withAlpha ((juce::uint8) 0xff);

    for (auto* s : selectionOrSelf (*this))
    {
        s->colour = opaque;
        s->repaint (s->areas.name);
    }
}

} // namespace ondrel
