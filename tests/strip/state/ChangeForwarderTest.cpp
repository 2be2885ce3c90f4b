/*
 * Checks that a ChangeForwarder turns each change message it hears into one call of its callback,
 * and that it takes an empty callback.
 */
#include "strip/state/ChangeForwarder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (ChangeForwarder, CallsItsCallbackOnEveryChangeMessage)
{
    int calls = 0;
    ChangeForwarder forwarder ([&calls] { ++calls; });
    juce::ChangeBroadcaster broadcaster;
    broadcaster.addChangeListener (&forwarder);

    // A synchronous send calls the listeners before it returns, so the count can be read without a
    // message loop.
    broadcaster.sendSynchronousChangeMessage();
    broadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (calls, 2);

    broadcaster.removeChangeListener (&forwarder);
    broadcaster.sendSynchronousChangeMessage();
    EXPECT_EQ (calls, 2);
}

TEST (ChangeForwarder, AnEmptyCallbackIsAllowed)
{
    ChangeForwarder forwarder ({});
    juce::ChangeBroadcaster broadcaster;
    broadcaster.addChangeListener (&forwarder);
    broadcaster.sendSynchronousChangeMessage();
    broadcaster.removeChangeListener (&forwarder);
}

} // namespace
} // namespace ondrel::test
