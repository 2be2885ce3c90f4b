/*
 * Builds the mixer's small tool windows and gives them a single way to close. The close button and
 * the closing keys both go through closeButtonPressed, which leaves the rest to the owner's
 * callback when one is set.
 */
#include "mixer/MixerWindows.h"

#include "core/Translation.h"
#include "ui/KeyText.h"

namespace ondrel
{

MixerToolWindow::MixerToolWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                                  bool alwaysOnTop, std::function<void()> onCloseIn)
    : juce::DocumentWindow (title, juce::Colour (0xff38383c), juce::DocumentWindow::closeButton, false),
      onClose (std::move (onCloseIn))
{
    // Everything is set before the window goes on the desktop: on Linux each of these
    // calls on a desktop window re-creates its peer.
    setUsingNativeTitleBar (true);
    // The window takes its size from the content here, so the content must already have its own.
    setContentOwned (content.release(), true);
    setResizable (false, false);
    setAlwaysOnTop (alwaysOnTop);
    addToDesktop();
}

void MixerToolWindow::closeButtonPressed()
{
    // With a callback set, the window stays visible unless the callback hides or deletes it.
    if (onClose)
        onClose();
    else
        setVisible (false);
}

bool MixerToolWindow::keyPressed (const juce::KeyPress& key)
{
    if (! isCloseWindowKey (key))
        return juce::DocumentWindow::keyPressed (key);

    closeButtonPressed();
    return true;
}

std::unique_ptr<juce::DocumentWindow> makeCpuWindow (std::unique_ptr<juce::Component> panel, std::function<void()> onClose)
{
    auto window = std::make_unique<MixerToolWindow> (translate ("CPU load"), std::move (panel), true, std::move (onClose));
    window->setVisible (true);
    window->toFront (true);
    return window;
}

} // namespace ondrel
