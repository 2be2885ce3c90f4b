#pragma once

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::test
{

/** Puts the display's own pointer on `global` (screen coordinates) and waits until the windows
    have heard of it. The display tells the window the pointer leaves and the one it enters with
    events of their own, which come late on a loaded machine; one from another window that lands
    between a press and a release sent through a peer ends the click in that window instead. So
    this waits (at most a second) until the framework's pointer is over what lies at `global`,
    and a button then also sees the pointer over itself. */
inline void movePointerTo (juce::Point<int> global)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto from = juce::Desktop::getMousePosition();
    juce::Desktop::setMousePosition (global);
    runMessageLoopFor (60);

    auto* const wasOver = desktop.findComponentAt (from);
    auto* const nowOver = desktop.findComponentAt (global);

    if (from == global || (wasOver == nullptr && nowOver == nullptr))
        return;   // no window hears of this move

    const juce::Component::SafePointer<juce::Component> expected (nowOver);
    runMessageLoopUntil ([&desktop, expected, toNowhere = nowOver == nullptr]
                         {
                             auto* under = desktop.getMainMouseSource().getComponentUnderMouse();
                             return toNowhere ? under == nullptr : (expected == nullptr || under == expected.getComponent());
                         },
                         1000);
}

/** Puts the display's own pointer in the far corner of the screen, away from the windows a
    test opens. The framework asks where that pointer is while a button is down and when a
    window opens or closes under it, and would end a click sent through a peer elsewhere. */
inline void parkPointer()
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    movePointerTo (screen.getBottomRight() - juce::Point<int> (2, 2));
}

/** Gives the window of `c` the display's keyboard focus, as a click on it does under a window
    manager, once the display shows the window, and waits until the display's focus events have
    settled (the window kept the focus, and the process counts as the active one, through 150 ms
    of them); true when they have (waits at most two seconds). A menu opened while no window of
    the process has the focus closes at once: the framework reads that as the user having gone
    to another application. */
inline bool focusWindowOf (juce::Component& c)
{
    auto settledSince = juce::Time::getMillisecondCounter();
    bool focused = false;
    return runMessageLoopUntil ([&]
                                {
                                    auto* peer = c.getPeer();
                                    const auto now = juce::Time::getMillisecondCounter();
                                    if (peer != nullptr && ! peer->isFocused())
                                        peer->grabFocus();
                                    const auto isNow = peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
                                    if (isNow != focused)
                                        settledSince = now;
                                    focused = isNow;
                                    return focused && now - settledSince >= 150;
                                },
                                2000);
}

/** Sends one mouse event of `mods` to the peer at `at` (in the peer's coordinates), then runs
    the message loop for `stepMs`. Nothing is sent to a peer that has gone: the display's own
    news of the pointer (a leave that says no button is down) can end a press early, and a
    button whose click closes its window then takes the peer with it. */
inline void sendThroughPeer (juce::ComponentPeer& peer, juce::Point<float> at, juce::ModifierKeys mods, int stepMs)
{
    if (! juce::ComponentPeer::isValidPeer (&peer))
        return;

    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    if (stepMs > 0)
        runMessageLoopFor (stepMs);
}

/** The wheel turned by `deltaX` over the centre of `target`, through the peer of its window,
    with `mods` held (the framework reads them from its current modifiers, set for the event
    and put back after it). Shift and the wheel: the horizontal turn the system makes of it. */
inline void turnWheelThroughPeer (juce::Component& target, float deltaX, juce::ModifierKeys mods)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return;

    const auto at = peer->globalToLocal (target.localPointToGlobal (target.getLocalBounds().getCentre()).toFloat());
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    const auto held = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
    juce::ModifierKeys::currentModifiers = held;
}

/** `clicks` clicks of `button` at `local` in `target`, through the peer of its window, with the
    pointer parked first: a move, then a press and a release for each click, each event followed
    by `stepMs` of the message loop. Two clicks make a double click. */
inline void clickThroughPeer (juce::Component& target, juce::Point<int> local, int clicks = 1,
                              juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                              int stepMs = 60)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "the component is on no window";
        return;
    }

    parkPointer();
    const auto at = peer->globalToLocal (target.localPointToGlobal (local).toFloat());
    sendThroughPeer (*peer, at, {}, stepMs);

    for (int i = 0; i < clicks; ++i)
    {
        sendThroughPeer (*peer, at, button, stepMs);
        sendThroughPeer (*peer, at, {}, stepMs);
    }
}

/** A left click on the middle of a button, through the peer of its window. A button asks the
    display's pointer whether it is over it when it is released, so the pointer is moved onto the
    button first instead of parked. */
inline void pressButtonThroughPeer (juce::Button& button, int stepMs = 60)
{
    auto* peer = button.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "the button is on no window";
        return;
    }

    const auto global = button.localPointToGlobal (button.getLocalBounds().getCentre());
    movePointerTo (global);
    const auto at = peer->globalToLocal (global.toFloat());
    sendThroughPeer (*peer, at, {}, stepMs);
    sendThroughPeer (*peer, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), stepMs);
    sendThroughPeer (*peer, at, {}, stepMs);
}

/** One click of `button` at the middle of `target`, as clickThroughPeer sends it; a left click
    on a button as pressButtonThroughPeer sends it, since the button asks the display's pointer. */
inline void clickCentreThroughPeer (juce::Component& target,
                                    juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    int stepMs = 60)
{
    if (auto* asButton = dynamic_cast<juce::Button*> (&target);
        asButton != nullptr && button == juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        pressButtonThroughPeer (*asButton, stepMs);
        return;
    }

    clickThroughPeer (target, target.getLocalBounds().getCentre(), 1, button, stepMs);
}

} // namespace ondrel::test
