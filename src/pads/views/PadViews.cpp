/*
 * Shows the sixteen pads as a scalable four by four grid of buttons in a window of its own, with
 * pin and size buttons below. A click on a pad only sets that pad's trigger in the shared bank,
 * which must outlive the window. The size buttons go back through the window, which limits the
 * scale, resizes the content and reports the result.
 */
#include "pads/views/PadViews.h"

#include "core/Translation.h"

namespace ondrel
{
namespace
{
constexpr int baseWidth = 360, baseHeight = 400;

void playPad (SamplePads& pads, int index)
{
    if (juce::isPositiveAndBelow (index, SamplePads::numPads))
        pads.pads[(size_t) index].trigger.store (1.0f);
}

// A key of 0 or less counts as no key and shows as "-".
juce::String keyName (int key)
{
    return key > 0 ? juce::KeyPress (key).getTextDescription().toUpperCase() : juce::String ("-");
}
} // namespace

//==============================================================================
PadWindow::Grid::Grid (SamplePads& p, std::function<void()> onPin, PadWindow& owner) : pads (p)
{
    pinButton.setButtonText (translate ("Pin to mixer"));
    pinButton.onClick = std::move (onPin);
    smallerButton.setButtonText ("-");
    smallerButton.setTitle (translate ("Smaller"));
    largerButton.setButtonText ("+");
    largerButton.setTitle (translate ("Larger"));
    smallerButton.onClick = [&owner] { owner.setScale (owner.getScale() - 0.1f); };
    largerButton.onClick = [&owner] { owner.setScale (owner.getScale() + 0.1f); };
    for (auto* b : { &pinButton, &smallerButton, &largerButton })
        addAndMakeVisible (*b);

    for (int i = 0; i < SamplePads::numPads; ++i)
    {
        auto& button = padButtons[(size_t) i];
        button.setButtonText (juce::String (i + 1) + "\n" + keyName (pads.pads[(size_t) i].key));
        button.setTitle (translate ("Pad ") + juce::String (i + 1));
        // `i` is captured by value, so each button keeps its own pad index after the loop moves
        // on.
        button.onClick = [this, i] { playPad (pads, i); };
        addAndMakeVisible (button);
    }
}

void PadWindow::Grid::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff38383c));
}

void PadWindow::Grid::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto bar = area.removeFromBottom (28);
    largerButton.setBounds (bar.removeFromRight (28));
    smallerButton.setBounds (bar.removeFromRight (28));
    pinButton.setBounds (bar.removeFromLeft (120));
    area.removeFromBottom (8);
    // At 360 x 400 the cells are 86 x 87, so index 5 (column 1, row 1) starts at 94, 95 and its
    // button measures 82 x 83.
    const auto w = area.getWidth() / 4, h = area.getHeight() / 4;
    for (int i = 0; i < SamplePads::numPads; ++i)
        padButtons[(size_t) i].setBounds (area.getX() + (i % 4) * w, area.getY() + (i / 4) * h, w - 4, h - 4);
}

PadWindow::PadWindow (SamplePads& pads, std::function<void()> onPin, std::function<void (float)> scaleCallback,
                      float initialScale)
    : juce::DocumentWindow (translate ("Sample Pads"), juce::Colour (0xff2a2a2e), juce::DocumentWindow::closeButton),
      onScale (std::move (scaleCallback))
{
    setUsingNativeTitleBar (true);
    setContentOwned (new Grid (pads, std::move (onPin), *this), false);
    // Limited here rather than through setScale, so opening the window does not call `onScale`.
    scale = juce::jlimit (0.5f, 2.4f, initialScale);
    setContentComponentSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
}

void PadWindow::closeButtonPressed()
{
    // Only hides the window; its grid and scale remain for the next showing.
    setVisible (false);
}

void PadWindow::setScale (float newScale)
{
    scale = juce::jlimit (0.5f, 2.4f, newScale);
    setContentComponentSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
    // Receives the limited value: a step up from 2.4 reports 2.4 again.
    if (onScale)
        onScale (scale);
}

PadWindow::Grid& PadWindow::grid() const
{
    // The cast relies on the constructor's Grid staying the content component.
    return *static_cast<Grid*> (getContentComponent());
}

} // namespace ondrel
