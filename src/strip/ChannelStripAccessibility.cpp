/*
 * Fills a holder with a new proxy child of the strip, whose press passes the stored action to
 * postDeferred instead of running it directly.
 */
#include "strip/ChannelStrip.h"

namespace ondrel
{

void ChannelStrip::makeAccessibleAction (std::unique_ptr<A11y::Proxy>& holder, std::function<void (ChannelStrip&)> action)
{
    A11y::ProxyActions actions;
    actions.onPress = [this, action = std::move (action)] { postDeferred (action); };
    holder = std::make_unique<A11y::Proxy> (juce::String(), juce::String(), std::move (actions));
    addAndMakeVisible (*holder);
}

} // namespace ondrel
