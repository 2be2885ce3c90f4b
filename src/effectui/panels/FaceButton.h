#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::Face
{

//==============================================================================
/**
    The push button of the face-plate editors; its on state is its toggle state, which
    its editor sets. Style 1: a dark rounded push button with its text, lit amber while
    on. Style 3: a round bezel with a lever tilted left (off) or right (on), no text.
    Both show an amber ring while they have the keyboard focus. Only the left button
    presses it: a right press is left to the mouse listeners (the editor's learn
    clicker), so opening the learn menu never flips the switch. Message thread.
*/
class Button : public juce::Button
{
public:
    /** A button with `name` as its component name. */
    explicit Button (const juce::String& name);

    /** The look, 1 or 3; set by the editor that places the button. */
    int style = 1;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Paints the lever of style 3 for a button of size w x h. */
    static void paintLever (juce::Graphics& g, float w, float h, bool on);

    /** Paints the push button of style 1 for a button of size w x h with `text`. */
    static void paintPush (juce::Graphics& g, int w, int h, const juce::String& text, bool on, bool lit);

private:
    bool popupPress = false;  // the press under way is a right (menu) press

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};

} // namespace ondrel::Face
