#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/** The component that holds the strips side by side (the mixer's viewport shows it).
    A right-click on its empty area opens the empty-area menu. Message thread. */
class StripContainer : public juce::Component
{
public:
    StripContainer() = default;

    /** Opens the empty-area menu (set by the mixer). */
    std::function<void()> emptyAreaCallback;
    /** x of the last press, in the container's coordinates. */
    int lassoStartX = 0;
    /** True while a lasso drag is under way. */
    bool lassoActive = false;

    void mouseDown (const juce::MouseEvent&) override;
};

} // namespace ondrel
