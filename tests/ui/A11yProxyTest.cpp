/*
 * Checks the accessibility proxies by calling keyPressed directly and by asking the handlers they
 * create for roles, actions, states and values; no window is opened. The plain proxy turns presses
 * and menu requests into callbacks, which the tests count. The value proxy reads and writes
 * through a getter and a setter, which ValueModel supplies, so the tests see the effect in the
 * model's value. Both kinds are also built with callbacks left out, to fix what they then refuse
 * or report.
 */
#include "UiTestSupport.h"

#include "ui/A11yProxy.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

using juce::AccessibilityActionType;

//==============================================================================
TEST (A11yProxy, OffersPressToggleAndMenuOnlyWhenSet)
{
    int presses = 0, menus = 0;
    A11y::ProxyActions actions;
    actions.role = juce::AccessibilityRole::toggleButton;
    actions.onPress = [&presses] { ++presses; };
    actions.onShowMenu = [&menus] { ++menus; };

    A11y::Proxy proxy ("Mute", "Mutes the channel", actions);
    auto handler = proxy.createAccessibilityHandler();

    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_EQ (handler->getTitle(), "Mute");
    EXPECT_EQ (handler->getDescription(), "Mutes the channel");
    EXPECT_TRUE (handler->getActions().invoke (AccessibilityActionType::press));
    EXPECT_TRUE (handler->getActions().invoke (AccessibilityActionType::toggle));
    EXPECT_TRUE (handler->getActions().invoke (AccessibilityActionType::showMenu));
    // Press and toggle both end in onPress, so one invocation of each makes two.
    EXPECT_EQ (presses, 2);
    EXPECT_EQ (menus, 1);

    // Without callbacks the actions must be absent, not present and idle, so that a screen reader
    // does not offer something that does nothing. The role falls back to button.
    A11y::Proxy bare ("Label", {}, {});
    auto bareHandler = bare.createAccessibilityHandler();
    EXPECT_EQ (bareHandler->getRole(), juce::AccessibilityRole::button);
    EXPECT_FALSE (bareHandler->getActions().contains (AccessibilityActionType::press));
    EXPECT_FALSE (bareHandler->getActions().contains (AccessibilityActionType::toggle));
    EXPECT_FALSE (bareHandler->getActions().contains (AccessibilityActionType::showMenu));
}

// The first three fields set up the proxy, the last four are the state flags its handler must then
// report.
struct StateRow
{
    bool hasIsOn, on, selectable;
    bool checkable, checked, selectableFlag, selected;
};

class ProxyState : public ::testing::TestWithParam<StateRow> {};

TEST_P (ProxyState, ReportsCheckedOrSelectedFromIsOn)
{
    const auto& row = GetParam();
    A11y::ProxyActions actions;
    actions.selectable = row.selectable;

    // An unset isOn is a case of its own: the proxy then has no on/off state to report, which
    // differs from being off.
    if (row.hasIsOn)
        actions.isOn = [on = row.on] { return on; };

    A11y::Proxy proxy ("Solo", {}, actions);
    const auto state = proxy.createAccessibilityHandler()->getCurrentState();

    EXPECT_EQ (state.isCheckable(), row.checkable);
    EXPECT_EQ (state.isChecked(), row.checked);
    EXPECT_EQ (state.isSelectable(), row.selectableFlag);
    EXPECT_EQ (state.isSelected(), row.selected);
}

// isOn makes a proxy checkable, or selectable when that flag is set, but not both. The first row
// has no isOn and reports nothing; the third is on and so checkable and checked; the fifth is on
// with selectable set, so it is selectable and selected while both check flags stay false.
INSTANTIATE_TEST_SUITE_P (Rows, ProxyState, ::testing::Values (
    StateRow { false, false, false, false, false, false, false },
    StateRow { true,  false, false, true,  false, false, false },
    StateRow { true,  true,  false, true,  true,  false, false },
    StateRow { true,  false, true,  false, false, true,  false },
    StateRow { true,  true,  true,  false, false, true,  true }));

TEST (A11yProxy, ReturnAndSpaceWithoutModifiersPress)
{
    int presses = 0;
    A11y::ProxyActions actions;
    actions.onPress = [&presses] { ++presses; };
    A11y::Proxy proxy ("Pad", {}, actions);

    EXPECT_TRUE (proxy.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_TRUE (proxy.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (proxy.keyPressed (key (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (proxy.keyPressed (key (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (proxy.keyPressed (key (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (proxy.keyPressed (key ('a')));
    // Only the plain Return and the plain Space count; the four refused keys must not have run the
    // callback either.
    EXPECT_EQ (presses, 2);

    // With no onPress even Return is reported as unhandled, so it stays free for a parent
    // component.
    A11y::Proxy inert ("Pad", {}, {});
    EXPECT_FALSE (inert.keyPressed (key (juce::KeyPress::returnKey)));
}

TEST (A11yProxy, LetsClicksThroughAndTakesNoFocusByItself)
{
    A11y::Proxy proxy ("Fader", {}, {});
    // Both start as true, so a false afterwards can only have been written by the proxy.
    bool self = true, children = true;
    proxy.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_FALSE (proxy.getWantsKeyboardFocus());
}

//==============================================================================
struct ValueModel
{
    double value = 5.0;

    // The callbacks hold a pointer to this model, so it must outlive the proxy; the tests declare
    // it first. The setter stores whatever it gets, so any limit to 0..10 seen in a test was
    // applied before the call.
    A11y::ValueProxyActions actions (double interval = 0.0)
    {
        A11y::ValueProxyActions a;
        a.getValue = [this] { return value; };
        a.setValue = [this] (double v) { value = v; };
        a.minimum = 0.0;
        a.maximum = 10.0;
        a.interval = interval;
        return a;
    }
};

TEST (A11yValueProxy, StepsATenthPerArrowAndOneWithShiftInsideItsRange)
{
    ValueModel model;
    A11y::ValueProxy proxy ("Start", "Start of the sample", model.actions());

    EXPECT_DOUBLE_EQ (proxy.step(), 0.1);

    struct Row { int code; int mods; double expected; };

    // The rows share one model and each starts where the last one ended, so their order matters:
    // 5.0, 5.1, 5.2, 5.1, 5.0, then with Shift 6.0 and back to 5.0.
    for (const auto row : { Row { juce::KeyPress::upKey, 0, 5.1 }, Row { juce::KeyPress::rightKey, 0, 5.2 },
                            Row { juce::KeyPress::downKey, 0, 5.1 }, Row { juce::KeyPress::leftKey, 0, 5.0 },
                            Row { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 6.0 },
                            Row { juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 5.0 } })
    {
        EXPECT_TRUE (proxy.keyPressed (key (row.code, row.mods)));
        // Compared with a tolerance because 0.1 has no exact binary form and the error adds up
        // over the steps.
        EXPECT_NEAR (model.value, row.expected, 1.0e-9);
    }

    // Eight steps of 1 from 5.0 would reach 13, so the last ones push against the maximum.
    for (int i = 0; i < 8; ++i)
        proxy.keyPressed (key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));

    EXPECT_DOUBLE_EQ (model.value, 10.0) << "never above the maximum";

    // Thirty steps of 1 down from 10.0 would reach -20; the value has to stop at 0.
    for (int i = 0; i < 30; ++i)
        proxy.keyPressed (key (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));

    EXPECT_DOUBLE_EQ (model.value, 0.0) << "never below the minimum";
    EXPECT_FALSE (proxy.keyPressed (key (juce::KeyPress::pageUpKey)));
}

TEST (A11yValueProxy, UsesAPositiveIntervalAsItsStep)
{
    ValueModel model;
    A11y::ValueProxy proxy ("Gain", {}, model.actions (0.5));
    proxy.keyPressed (key (juce::KeyPress::upKey));
    EXPECT_DOUBLE_EQ (model.value, 5.5);
    // Shift takes ten steps at once, here 10 x 0.5 = 5, which brings 5.5 down to 0.5.
    proxy.keyPressed (key (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_DOUBLE_EQ (model.value, 0.5);
}

TEST (A11yValueProxy, KeysNeedBothGetterAndSetter)
{
    ValueModel model;
    auto actions = model.actions();
    // The value could be read but not written back, so the key is refused.
    actions.setValue = nullptr;
    A11y::ValueProxy readOnly ("Level", {}, actions);
    EXPECT_FALSE (readOnly.keyPressed (key (juce::KeyPress::upKey)));

    actions = model.actions();
    // The reverse case: a setter alone gives no value to step from.
    actions.getValue = nullptr;
    A11y::ValueProxy blind ("Level", {}, actions);
    EXPECT_FALSE (blind.keyPressed (key (juce::KeyPress::upKey)));
    EXPECT_DOUBLE_EQ (model.value, 5.0);
}

TEST (A11yValueProxy, ItsValueInterfaceClampsAndReadsText)
{
    ValueModel model;
    auto actions = model.actions (0.25);
    A11y::ValueProxy proxy ("Start", {}, actions);
    auto handler = proxy.createAccessibilityHandler();
    auto* value = handler->getValueInterface();

    ASSERT_NE (value, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_DOUBLE_EQ (value->getCurrentValue(), 5.0);
    // No getText is set, so the spoken text is the plain number.
    EXPECT_EQ (value->getCurrentValueAsString(), juce::String (5.0));

    value->setValue (42.0);
    EXPECT_DOUBLE_EQ (model.value, 10.0);
    // Text goes through the same limits as a number: "-3" is parsed and ends at the minimum, 0.
    value->setValueAsString ("-3");
    EXPECT_DOUBLE_EQ (model.value, 0.0);
    value->setValueAsString ("2.5");
    EXPECT_DOUBLE_EQ (model.value, 2.5);

    const auto range = value->getRange();
    EXPECT_TRUE (range.isValid());
    EXPECT_DOUBLE_EQ (range.getMinimumValue(), 0.0);
    EXPECT_DOUBLE_EQ (range.getMaximumValue(), 10.0);
    EXPECT_DOUBLE_EQ (range.getInterval(), 0.25);
}

TEST (A11yValueProxy, WithoutASetterItIsReadOnlyAndSpeaksItsText)
{
    A11y::ValueProxyActions actions;
    actions.getText = [] { return juce::String ("1.2 s"); };
    A11y::ValueProxy proxy ("Length", {}, actions);
    auto handler = proxy.createAccessibilityHandler();
    auto* value = handler->getValueInterface();

    ASSERT_NE (value, nullptr);
    EXPECT_TRUE (value->isReadOnly());
    // There is no getter either, so the number falls back to 0 while the text still comes from
    // getText.
    EXPECT_DOUBLE_EQ (value->getCurrentValue(), 0.0);
    EXPECT_EQ (value->getCurrentValueAsString(), "1.2 s");
    value->setValue (0.5); // nothing to call: no crash
}

TEST (A11yValueProxy, WantsFocusButNotFromClicks)
{
    A11y::ValueProxy proxy ("Start", {}, {});
    bool self = true, children = true;
    proxy.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // Unlike the plain proxy, this one is operated with the arrow keys and so must be able to hold
    // the focus. A click must not move the focus to it.
    EXPECT_TRUE (proxy.getWantsKeyboardFocus());
    EXPECT_FALSE (proxy.getMouseClickGrabsKeyboardFocus());
}

TEST (A11yValueProxy, AValueHandlerGivesAnyComponentItsRoleAndValue)
{
    ValueModel model;
    // A bare component, to show that the handler needs only the actions and not a ValueProxy.
    juce::Component meter;

    auto readOnlyActions = model.actions (0.1);
    // Dropping the setter alone makes the handler read-only; value, text and interval must still
    // come through.
    readOnlyActions.setValue = nullptr;
    readOnlyActions.getText = [] { return juce::String ("five"); };
    const auto readOnly = A11y::createValueProxyHandler (meter, juce::AccessibilityRole::progressBar, readOnlyActions);
    ASSERT_NE (readOnly, nullptr);
    EXPECT_EQ (readOnly->getRole(), juce::AccessibilityRole::progressBar);
    auto* value = readOnly->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_TRUE (value->isReadOnly());
    EXPECT_DOUBLE_EQ (value->getCurrentValue(), 5.0);
    EXPECT_EQ (value->getCurrentValueAsString(), "five");
    EXPECT_DOUBLE_EQ (value->getRange().getInterval(), 0.1);

    const auto settable = A11y::createValueProxyHandler (meter, juce::AccessibilityRole::slider, model.actions());
    EXPECT_FALSE (settable->getValueInterface()->isReadOnly());
    // The model's setter has no limit of its own, so 42 arriving as 10 shows that the handler
    // clamps.
    settable->getValueInterface()->setValue (42.0);
    EXPECT_DOUBLE_EQ (model.value, 10.0) << "kept within the range";
}

} // namespace
} // namespace ondrel::test
