#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/** A change listener that calls one stored callback on every change message, such as a
    colour selector's. Lives as long as the component that registered it. Message thread. */
class ChangeForwarder : public juce::ChangeListener
{
public:
    /** A listener calling `onChange` (may be empty). */
    explicit ChangeForwarder (std::function<void()> onChange);
    ~ChangeForwarder() override;

    /** Calls the stored callback when there is one. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangeForwarder)
};

} // namespace ondrel
