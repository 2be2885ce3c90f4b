#pragma once

#include "ui/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ondrel
{

//==============================================================================
/**
    A small translucent popup window that shows one component next to an anchor
    rectangle, as value entry boxes and the strip's small editors use. It closes on
    Escape, on a click outside it, or when its content asks (dismissEnclosingPopup).
    Only one is open at a time: launching another dismisses the one launched before.
    A popup owns its content and is deleted, with it, when it is dismissed.
    Message thread.
*/
class GlassPopup : public juce::Component
{
public:
    /** Border in pixels between the popup's edge and its content, on every side. */
    static constexpr int border = 6;

    /** Shows `content` (owned from now on) in a new popup placed at `anchorOnScreen`
        (screen coordinates) on the desktop, modal, with the keyboard focus; returns at once. */
    static void launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> anchorOnScreen);

    /** The bounds of a popup of `size` for an anchor rectangle: below the anchor (2 px gap),
        above it when it would end below the user area, kept inside the area's width and
        cut to its height. The area is the one holding the anchor's centre, else the main one. */
    static juce::Rectangle<int> placement (juce::Rectangle<int> anchorOnScreen, juce::Point<int> size,
                                           const DisplayAreas& areas);

    /** The popup launched last while it exists, else null. */
    static GlassPopup* lastLaunched() noexcept;

    //==============================================================================
    /** A popup holding `content`, sized to it plus the border; not yet on the desktop. */
    explicit GlassPopup (std::unique_ptr<juce::Component> content);
    ~GlassPopup() override;

    /** The component shown. */
    juce::Component* getContent() const noexcept { return content.get(); }

    /** Ends the popup's modal state with result 0 (which deletes it) when it is the topmost
        modal component; otherwise does nothing. */
    void dismiss();

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void inputAttemptWhenModal() override;

private:
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassPopup)
};

//==============================================================================
/** Closes the popup that holds `component`: the nearest enclosing GlassPopup (the component
    itself included), else the nearest enclosing juce::CallOutBox; nothing when there is
    neither or the component is null. Message thread. */
void dismissEnclosingPopup (juce::Component* component);

} // namespace ondrel
