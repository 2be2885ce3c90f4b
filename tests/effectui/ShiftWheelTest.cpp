/*
 * Checks that hasShiftWheelAncestor looks for the property on the components above the given one,
 * at any distance, and goes by its presence alone.
 */
#include "effectui/ShiftWheel.h"

#include <gtest/gtest.h>

namespace ondrel
{
namespace
{

TEST (ShiftWheel, FoundOnAnyAncestorButNotOnTheComponentItself)
{
    juce::Component view, row, knob, outside;
    view.addChildComponent (row);
    row.addChildComponent (knob);

    EXPECT_FALSE (hasShiftWheelAncestor (knob));

    knob.getProperties().set (fxChainShiftWheelProperty, true);
    EXPECT_FALSE (hasShiftWheelAncestor (knob)) << "its own property does not count";

    // Set to false on purpose: a lookup that read the value instead of its presence would fail
    // here.
    view.getProperties().set (fxChainShiftWheelProperty, false);
    EXPECT_TRUE (hasShiftWheelAncestor (knob)) << "any value counts, two levels up";
    EXPECT_TRUE (hasShiftWheelAncestor (row));
    EXPECT_FALSE (hasShiftWheelAncestor (view));
    EXPECT_FALSE (hasShiftWheelAncestor (outside));

    // The knob keeps its own property, so only the lost parents can change the answer.
    row.removeChildComponent (&knob);
    EXPECT_FALSE (hasShiftWheelAncestor (knob)) << "taken out of the view";
}

} // namespace
} // namespace ondrel
