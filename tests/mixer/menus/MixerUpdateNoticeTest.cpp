/*
 * Checks when the mixer offers a newer version and how the notice, the messages and the stored
 * settings react. The fetcher is replaced by one that counts the request and keeps the callback,
 * so a check stays pending until the test supplies the outcome through answer(). Manual checks
 * (true) report through an alert, while automatic ones (false) stay silent and respect the daily
 * limit. The running version is 1.1.3.f2 throughout, as the expected messages show.
 */
#include "CapturingMixerTest.h"

#include "core/UpdateCheck.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

// Builds a usable answer. Tests that need one without usable data pass a default-constructed
// manifest instead.
UpdateCheck::Manifest manifestOf (const juce::String& version, const juce::String& notes = {})
{
    UpdateCheck::Manifest m;
    m.ok = true;
    m.version = version;
    m.notes = notes;
    return m;
}

class MixerUpdateNoticeTest : public test::CapturingMixerTest
{
protected:
    void SetUp() override
    {
        CapturingMixerTest::SetUp();
        // Set after the base SetUp, which provides the mixer. The callback is moved into the
        // fixture, so it can outlive the mixer.
        mixer->updateFetcher = [this] (UpdateCheck::Callback answer) { ++requests; pending = std::move (answer); };
    }

    void answer (bool reached, const UpdateCheck::Manifest& manifest)
    {
        ASSERT_TRUE (pending != nullptr);
        // Emptied before the call, so a callback that starts another check can store a new
        // request, and a second answer without a new check stops at the assertion.
        auto callback = std::exchange (pending, nullptr);
        callback (reached, manifest);
    }

    bool noticeShown() const { return mixer->updateNoticeLabel.isVisible(); }
    // Gives the time as text, the form the settings hold. Negative hours lie ahead: -2.0 yields
    // now plus 7,200,000 ms.
    static juce::String hoursAgo (double hours)
    {
        return juce::String (juce::Time::currentTimeMillis() - (juce::int64) (hours * 3600000.0));
    }

    juce::String lastMessage() const { return alerts.empty() ? juce::String() : alerts.back().message; }

    int requests = 0;
    UpdateCheck::Callback pending;
};

//==============================================================================
TEST_F (MixerUpdateNoticeTest, OnlyAVersionNewerThanTheRunningOneShowsTheNotice)
{
    // The suffix counts as a further part: 1.1.3.f3 is newer than the running 1.1.3.f2, while
    // plain 1.1.3 is not. A leading V and upper case make no difference, and 1.2 beats 1.1.3.f2
    // although it has fewer parts.
    const std::pair<const char*, bool> cases[] = {
        { "1.1.3", false }, { "1.1.3.f3", true }, { "1.1.4", true }, { "V1.1.3.F2", false }, { "1.1.3.f2", false },
        { "1.2", true }, { "0.9.9", false },
    };
    for (const auto& [version, newer] : cases)
    {
        // A manual check ignores the daily limit, so every pass sends a request and produces a
        // message.
        mixer->checkForUpdates (true);
        answer (true, manifestOf (version));
        EXPECT_EQ (noticeShown(), newer) << version;
        EXPECT_EQ (mixer->updateNoticeVersion, newer ? juce::String (version) : juce::String()) << version;
        EXPECT_EQ (stored ("updateFound"), version);
        // A newer version brings a second button; otherwise the message can just be closed.
        EXPECT_EQ (alerts.back().buttons, newer ? 2 : 1) << version;
    }
    EXPECT_EQ (alerts[0].message, "You are using the latest version (1.1.3.f2).");
    EXPECT_EQ (alerts[1].message, "Version 1.1.3.f3 is available (you have 1.1.3.f2).");
    // The last case, 0.9.9, hid the label, but its text still comes from 1.2: hiding does not
    // clear it.
    EXPECT_EQ (mixer->updateNoticeLabel.getText(), "Update available: 1.2  -  click to download");
}

TEST_F (MixerUpdateNoticeTest, AnAutomaticCheckAsksAtMostOnceADay)
{
    // An hour is within the limit, so nothing is requested, yet the version found earlier is still
    // newer and brings the notice back from the settings.
    set ({ { "updateLastCheck", hoursAgo (1.0) }, { "updateFound", "1.1.4" } });
    mixer->checkForUpdates (false);
    EXPECT_EQ (requests, 0);
    EXPECT_TRUE (noticeShown());
    EXPECT_EQ (mixer->updateNoticeLabel.getText(), "Update available: 1.1.4  -  click to download");

    // A stored time in the future (the clock was set back) or a day old asks again.
    for (double hours : { -2.0, 24.5 })
    {
        set ({ { "updateLastCheck", hoursAgo (hours) } });
        mixer->checkForUpdates (false);
        answer (true, manifestOf ("1.1.3"));
        EXPECT_FALSE (noticeShown());
    }
    EXPECT_EQ (requests, 2);
    EXPECT_TRUE (alerts.empty());   // automatic checks say nothing
    const auto last = stored ("updateLastCheck").getLargeIntValue();
    // The answer has rewritten the time. A minute of tolerance covers the time between storing and
    // reading it.
    EXPECT_LE (std::abs (juce::Time::currentTimeMillis() - last), 60000);

    // With automatic checks off, even the remembered newer version stays hidden; the manual check
    // afterwards still sends its request.
    set ({ { "updateAuto", "0" }, { "updateLastCheck", hoursAgo (1.0) }, { "updateFound", "1.1.4" } });
    mixer->hideUpdateNotice();
    mixer->checkForUpdates (false);
    EXPECT_EQ (requests, 2);
    EXPECT_FALSE (noticeShown());
    mixer->checkForUpdates (true);
    EXPECT_EQ (requests, 3);
}

TEST_F (MixerUpdateNoticeTest, ASkippedVersionStaysHiddenUntilAManualCheckFindsIt)
{
    set ({ { "updateSkipped", "1.2.0" } });
    mixer->checkForUpdates (false);
    answer (true, manifestOf ("1.2.0"));
    EXPECT_EQ (stored ("updateFound"), "1.2.0");
    EXPECT_FALSE (noticeShown());

    mixer->checkForUpdates (true);
    answer (true, manifestOf ("1.2.0", "Faster meters."));
    // Finding the version by a manual check removes the skip mark, so later automatic checks may
    // show it again.
    EXPECT_EQ (stored ("updateSkipped"), "<absent>");
    EXPECT_TRUE (noticeShown());
    EXPECT_EQ (alerts.back().title, "Software Update");
    EXPECT_EQ (lastMessage(), "Version 1.2.0 is available (you have 1.1.3.f2).\n\nFaster meters.");

    // Result 1 opens the download page. Result 0 closes the message, so the launch count stays at
    // one.
    lastResult (1);
    EXPECT_EQ (launched, juce::StringArray { "xdg-open|" + juce::String (UpdateCheck::defaultDownloadPage) });
    lastResult (0);
    EXPECT_EQ (launched.size(), 1);

    mixer->runUpdateNoticeChoice (2);
    EXPECT_EQ (stored ("updateSkipped"), "1.2.0");
    EXPECT_FALSE (noticeShown());
    EXPECT_TRUE (mixer->updateNoticeVersion.isEmpty());
    // The skip applies to exactly that version: 1.2.0 stays hidden, 1.2.1 is shown.
    mixer->showUpdateNotice ("1.2.0");
    EXPECT_FALSE (noticeShown());
    mixer->showUpdateNotice ("1.2.1");
    EXPECT_TRUE (noticeShown());
}

TEST_F (MixerUpdateNoticeTest, FailedAndUnreadableAnswersHideTheNoticeAndKeepNoTime)
{
    // Shown first so that the failed check has something to hide.
    mixer->showUpdateNotice ("1.1.4");
    mixer->checkForUpdates (true);
    answer (false, {});
    EXPECT_FALSE (noticeShown());
    EXPECT_EQ (lastMessage(), "Could not check for updates. Check your internet connection and try again.");

    mixer->checkForUpdates (true);
    answer (true, {});
    EXPECT_EQ (lastMessage(), "No update information is published yet. Please try again later.");
    // Neither failure may store a time, or the daily limit would hold back the next automatic
    // check.
    EXPECT_EQ (stored ("updateLastCheck"), "<absent>");
}

TEST_F (MixerUpdateNoticeTest, TheNoticeFollowsTheLanguageAndItsMenuOpensOnlyTheSetPage)
{
    mixer->showUpdateNotice ("1.1.4");
    mixer->switchLanguage (1);
    // The visible label is rewritten at the switch, with the version number kept.
    EXPECT_EQ (mixer->updateNoticeLabel.getText(), "Update tersedia: 1.1.4  -  klik untuk mengunduh");

    set ({ { UpdateCheck::downloadPageSetting, "https://example.org/get" } });
    mixer->runUpdateNoticeChoice (1);
    ASSERT_EQ (launched.size(), 1);
    EXPECT_EQ (launched[0], "xdg-open|https://example.org/get");

    // An address that is not a web page must not reach the launcher; the built-in page is opened
    // in its place.
    set ({ { UpdateCheck::downloadPageSetting, "file:///etc/passwd" } });
    mixer->openDownloadPage();
    EXPECT_EQ (launched[1], "xdg-open|" + juce::String (UpdateCheck::defaultDownloadPage));
}

TEST_F (MixerUpdateNoticeTest, AnAnswerAfterTheMixerIsGoneIsIgnored)
{
    mixer->checkForUpdates (true);
    // Taken out so that it can run after the mixer is destroyed, as a late network answer would.
    // It has to notice that the mixer is gone before touching it.
    auto callback = std::exchange (pending, nullptr);
    mixer.reset();
    callback (true, manifestOf ("9.0"));
    EXPECT_TRUE (alerts.empty());
}

} // namespace
