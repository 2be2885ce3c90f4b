/*
 * Passes each change message on to one stored callback, without regard to which broadcaster sent
 * it.
 */
#include "strip/state/ChangeForwarder.h"

namespace ondrel
{

ChangeForwarder::ChangeForwarder (std::function<void()> callback)
    : onChange (std::move (callback))
{
}

ChangeForwarder::~ChangeForwarder() = default;

void ChangeForwarder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onChange)
        onChange();
}

} // namespace ondrel
