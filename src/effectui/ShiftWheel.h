#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

/** The component property that a scrolling view (the FX Chain view) sets on itself: inside
    it the plain mouse wheel scrolls the view, and Shift with the wheel moves the control. */
constexpr const char* fxChainShiftWheelProperty = "fxChainShiftWheel";

/** True when the component's parent or any further ancestor carries the
    fxChainShiftWheel property (with any value); the component's own properties do not
    count. Effect editors' wheel handlers ask this. Message thread. */
bool hasShiftWheelAncestor (const juce::Component& component);

} // namespace ondrel
