#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

//==============================================================================
/**
    The small square button with a drawn line icon in the headers of the pad views. Its
    name is its accessible title, its tip both its description and its tooltip; it wants
    the keyboard focus. The icons keep their size and stay centred whatever the button's
    size. Message thread.
*/
class PadIconButton : public juce::Button
{
public:
    /** The icons. A kind outside these draws no icon (only the background and the focus ring). */
    enum Kind
    {
        stop = 0,
        pin = 1,
        unpin = 2,
        close = 3,
        more = 4,
        grid = 5,
        dropDown = 6,
        undo = 7,
        redo = 8,
        list = 9
    };

    PadIconButton (int kind, const juce::String& name, const juce::String& tip);

    /** Title := name; description and tooltip := tip. */
    void setTexts (const juce::String& name, const juce::String& tip);

    /** Changes the icon and the texts together, then repaints. */
    void setIcon (int kind, const juce::String& name, const juce::String& tip);

    int getIcon() const noexcept { return iconKind; }

    /** The icon colours: light while the mouse is over the button, grey otherwise. */
    static constexpr juce::uint32 lightIcon = 0xffd8d8dc, greyIcon = 0xff909098, focusRing = 0xff70a0e0;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    int iconKind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadIconButton)
};

} // namespace ondrel
