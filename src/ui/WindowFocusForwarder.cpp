/*
 * Listens for focus changes on the desktop and, when a window itself gets the focus, posts a step
 * that hands it to the window's content.
 */
#include "ui/WindowFocusForwarder.h"

namespace ondrel::A11y
{

WindowFocusForwarder::WindowFocusForwarder()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WindowFocusForwarder::~WindowFocusForwarder()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void WindowFocusForwarder::globalFocusChanged (juce::Component* focused)
{
    // The cast gives null both for a lost focus and for a component that is no such window.
    auto* window = dynamic_cast<juce::ResizableWindow*> (focused);

    if (window == nullptr || window->getContentComponent() == nullptr)
        return;

    // Posted: the window finishes its own focus handling before the content takes over.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::ResizableWindow> (window)]
    {
        // The window may have been deleted before the posted call runs.
        if (auto* w = safe.getComponent())
            forwardNow (*w);
    });
}

void WindowFocusForwarder::forwardNow (juce::ResizableWindow& window)
{
    // Focus that has moved on since the call was posted is left alone.
    if (juce::Component::getCurrentlyFocusedComponent() != &window)
        return;

    if (auto* content = window.getContentComponent(); content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

} // namespace ondrel::A11y
