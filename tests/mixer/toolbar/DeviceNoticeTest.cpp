/*
 * Follows one DeviceNotice band through a sequence of device states and lists of awaited programs,
 * checking its text and visibility after each. The steps build on one another, because the band
 * remembers the awaited list and what was closed. Reordering them changes what the later checks
 * mean.
 */
#include "mixer/toolbar/DeviceNotice.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

TEST (DeviceNotice, TheProgramsAwaitedShowBesideTheBackStateOrAloneUntilClosedAndNeverOverALoss)
{
    DeviceNotice notice;
    notice.setSize (800, DeviceNotice::height);
    const juce::StringArray awaited { "obs", "ondrel-stream" };
    const auto waiting = DeviceNotice::awaitedText (awaited);
    EXPECT_EQ (waiting, "Waiting for obs, ondrel-stream to come back: their connections are made again as soon as they do.");
    // A single name switches the sentence to "its" and "it does".
    EXPECT_EQ (DeviceNotice::awaitedText ({ "obs" }), "Waiting for obs to come back: its connections are made again as soon as it does.");

    // Alone: the band shows them with a close button only.
    notice.showAwaited (awaited);
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.text(), waiting);
    EXPECT_TRUE (notice.closeButton.isVisible());
    EXPECT_FALSE (notice.retryButton.isVisible());

    // Beside "back"; a loss says only the loss.
    notice.show (DeviceNotice::State::back, "system (JACK)");
    EXPECT_EQ (notice.text(), DeviceNotice::textFor (DeviceNotice::State::back, "system (JACK)") + " " + waiting);
    notice.show (DeviceNotice::State::lostRetrying, "system (JACK)");
    EXPECT_EQ (notice.text(), DeviceNotice::textFor (DeviceNotice::State::lostRetrying, "system (JACK)"));
    // The loss hid the waiting text without forgetting it, so the band stays up for the programs
    // once the device state is gone.
    notice.show (DeviceNotice::State::hidden, {});
    EXPECT_TRUE (notice.isVisible());

    // Closed, the same programs are not named again; another one is.
    notice.closeButton.triggerClick();
    // triggerClick() posts the click, so the band closes only when the message loop runs.
    test::runMessageLoopUntil ([&] { return ! notice.isVisible(); }, 1000);
    EXPECT_FALSE (notice.isVisible());
    notice.showAwaited (awaited);
    EXPECT_FALSE (notice.isVisible());
    // Closing covers the list as it was shown: "obs" alone was part of it, yet the changed list
    // brings the band back.
    notice.showAwaited ({ "obs" });
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.text(), DeviceNotice::awaitedText ({ "obs" }));

    // None awaited: the band goes.
    notice.showAwaited ({});
    EXPECT_FALSE (notice.isVisible());
    EXPECT_TRUE (notice.text().isEmpty());
}

} // namespace
