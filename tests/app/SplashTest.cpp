/*
 * Takes the splash through its timeline by setting a manual clock and ticking by hand, then reads
 * back its state, so a minute of splash time costs no real minute. The finished action runs within
 * the call that triggers it, while the close action is posted, so the tests run the message loop
 * before they count closes. Other tests check the layout, the marker files that keep choices
 * between starts, and painted pixels.
 */
#include "app/OndrelSplash.h"
#include "core/AppFolders.h"

#include "ManualClock.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** A splash kept off the desktop, timed by a manual clock, with its actions counted. */
class Splash : public test::TempHomeTest
{
protected:
    // An about box gets an empty finished action, so a splash that called it unchecked would
    // throw. The actions hold their own shared pointers to the counters, not the fixture.
    std::unique_ptr<OndrelSplash> make (bool about, bool donationPending, bool withSound = false)
    {
        // The counters are shared with the actions, which may still be posted when a test ends.
        return std::make_unique<OndrelSplash> ([c = closes] { ++*c; }, about,
                                               about ? std::function<void()>() : [f = finishes] { ++*f; },
                                               nullptr, withSound, donationPending, clock, false);
    }

    /** Moves the clock to `ms` after the splash's start and ticks once. */
    void at (OndrelSplash& splash, double ms)
    {
        clock.setMillis (startMs + ms);
        splash.tick();
    }

    // Sets the clock before a test makes its splash, so times passed to at() count from startMs:
    // at 3001 the clock reads 4001. The device factory is replaced by one that returns no device
    // types, which keeps the real audio devices out of the tests.
    void SetUp() override
    {
        clock.setMillis (startMs);
        savedSoundDevices = OndrelSplash::soundDeviceTypes();
        OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };
    }

    // Gives posted close actions 10 ms to run, then puts back the device factory, which is shared
    // beyond this fixture and would otherwise stay empty for later tests.
    void TearDown() override
    {
        test::runMessageLoopFor (10);
        OndrelSplash::soundDeviceTypes() = savedSoundDevices;
    }

    StartupSound::DeviceTypeFactory savedSoundDevices;

    static constexpr double startMs = 1000.0;
    test::ManualClock clock;
    std::shared_ptr<int> closes = std::make_shared<int> (0), finishes = std::make_shared<int> (0);
    // These references bind to the shared counters, so closes and finishes must stay declared
    // above them: members are initialised in the order of declaration.
    int& closeCalls = *closes;
    int& finishedCalls = *finishes;
};

TEST_F (Splash, SizeIs640WideAndTallerWhenItHasTheDonateButton)
{
    EXPECT_EQ (make (false, false)->getBounds(), juce::Rectangle<int> (0, 0, 640, 634));
    EXPECT_EQ (make (false, true)->getHeight(), 686);
    EXPECT_EQ (make (true, false)->getHeight(), 686);
    EXPECT_FALSE (make (false, false)->isOpaque());
}

TEST_F (Splash, ChildWidgetsSit60PixelsBelowTheirBaseRows)
{
    {
        auto splash = make (false, true, true);
        // Widgets are centred in the 640 px width: 200 + 240 + 200 here, 250 + 140 + 250 for the
        // link and 235 + 170 + 235 for the toggle.
        EXPECT_EQ (splash->donateButton().getBounds(), juce::Rectangle<int> (200, 582, 240, 34));
        EXPECT_EQ (splash->donateButton().getButtonText(), "Donate");
        EXPECT_EQ (splash->linkButton().getBounds(), juce::Rectangle<int> (250, 554, 140, 20));
        EXPECT_EQ (splash->soundToggle().getBounds(), juce::Rectangle<int> (235, 622, 170, 22));
        splash->close();
    }
    {
        auto splash = make (false, false, true);
        EXPECT_EQ (splash->donateButton().getParentComponent(), nullptr);
        EXPECT_TRUE (splash->donateButton().getBounds().isEmpty());
        // Without the donate button the sound toggle moves up 50 px, from 622 to 572, while the
        // window loses 52 px of height.
        EXPECT_EQ (splash->soundToggle().getBounds(), juce::Rectangle<int> (235, 572, 170, 22));
        splash->close();
    }
    EXPECT_EQ (make (false, false, false)->soundToggle().getParentComponent(), nullptr);
}

TEST_F (Splash, StartUpFinishesAfter3000MsFadesAndClosesAfter3350Ms)
{
    auto splash = make (false, false);

    // The limit is exclusive: at exactly 3000 ms nothing has happened yet, and one millisecond
    // later the finished action has run.
    at (*splash, 3000);
    EXPECT_EQ (finishedCalls, 0);
    EXPECT_FLOAT_EQ (splash->getAlpha(), 1.0f);

    at (*splash, 3001);
    EXPECT_EQ (finishedCalls, 1);

    at (*splash, 3175);
    // Halfway through the 350 ms fade: 175 / 350 is gone, which leaves an alpha of about 0.5.
    EXPECT_NEAR (splash->getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (finishedCalls, 1); // once only

    at (*splash, 3350);
    EXPECT_FALSE (splash->isClosed());

    at (*splash, 3351);
    EXPECT_TRUE (splash->isClosed());
    EXPECT_EQ (closeCalls, 0); // posted, not run inside the tick
    EXPECT_TRUE (test::runMessageLoopUntil ([this] { return closeCalls == 1; }, 1000));

    // A late tick and a second close() must not post the close action again; the 20 ms of message
    // loop let a stray one arrive and be counted.
    at (*splash, 5000);
    splash->close();
    test::runMessageLoopFor (20);
    EXPECT_EQ (closeCalls, 1);
    EXPECT_EQ (finishedCalls, 1);
}

TEST_F (Splash, ClosingEarlyRunsTheFinishedActionOnce)
{
    auto splash = make (false, false);
    at (*splash, 500);
    splash->close();
    splash->close();
    // Checked without running the message loop, since close() itself runs the finished action when
    // the time was not yet up.
    EXPECT_EQ (finishedCalls, 1);
    EXPECT_TRUE (test::runMessageLoopUntil ([this] { return closeCalls == 1; }, 1000));
    test::runMessageLoopFor (20);
    EXPECT_EQ (closeCalls, 1);
}

TEST_F (Splash, FirstStartHoldsUntilTheDonationDialogWasClosedThenTimesFromThere)
{
    auto splash = make (false, true);
    ASSERT_TRUE (splash->isHolding());

    at (*splash, 60000);
    EXPECT_EQ (finishedCalls, 0);
    EXPECT_FALSE (splash->isClosed());

    clock.setMillis (startMs + 60000);
    // The clock must be set before this call, because the 3000 ms start from the moment the dialog
    // closes: finished at 63001 and closed at 63351. It also writes the marker file.
    splash->donationClosed();
    EXPECT_FALSE (splash->isHolding());
    EXPECT_FALSE (splash->donateButton().isVisible());
    EXPECT_TRUE (OndrelSplash::donationShownFile().existsAsFile());
    EXPECT_EQ (OndrelSplash::donationShownFile(), programDataFolder().getChildFile ("donation_shown"));

    at (*splash, 60000 + 3000);
    EXPECT_EQ (finishedCalls, 0);
    at (*splash, 60000 + 3001);
    EXPECT_EQ (finishedCalls, 1);
    at (*splash, 60000 + 3351);
    EXPECT_TRUE (splash->isClosed());
}

TEST_F (Splash, AboutBoxShowsCreditsFrom5000MsAndClosesAfterTheirLength)
{
    auto splash = make (true, false);
    ASSERT_TRUE (splash->donateButton().isVisible());

    at (*splash, 4999);
    EXPECT_FALSE (splash->isShowingCredits());

    at (*splash, 5000);
    EXPECT_TRUE (splash->isShowingCredits());
    EXPECT_FALSE (splash->donateButton().isVisible());

    at (*splash, 6000);
    // One second into the credits they have moved 26 px, the scroll speed per second.
    EXPECT_FLOAT_EQ (splash->creditsScroll(), 26.0f);

    at (*splash, 5000 + 20000);
    EXPECT_TRUE (splash->isClosed());
    EXPECT_EQ (finishedCalls, 0);
}

TEST_F (Splash, AboutBoxClosesExactly15538MsAfterTheCreditsStarted)
{
    auto splash = make (true, false);
    at (*splash, 5000);

    // Ticks in 16 ms steps up to 20536, 2 ms short of the end. At 26 px a second the 352 px take
    // about 13538 ms, so the credits then rest for some 2000 ms before the box closes at 15538.
    for (double t = 5016; t < 5000 + 15538; t += 16)
        at (*splash, t);
    EXPECT_FALSE (splash->isClosed());
    EXPECT_FLOAT_EQ (splash->creditsScroll(), 352.0f); // the scroll stops after 352 px

    at (*splash, 5000 + 15538);
    EXPECT_TRUE (splash->isClosed());
}

TEST_F (Splash, SoundMarkerTicksTheToggleAndTheToggleWritesTheMarker)
{
    EXPECT_TRUE (OndrelSplash::isStartupSoundOn());
    OndrelSplash::setStartupSoundOn (false);
    EXPECT_TRUE (OndrelSplash::startupSoundOffFile().existsAsFile());
    EXPECT_EQ (OndrelSplash::startupSoundOffFile(), programDataFolder().getChildFile ("startup_sound_off"));

    auto splash = make (false, false, true);
    // The toggle reads the opposite way to isStartupSoundOn(): ticked means the marker file exists
    // and the sound is off, which is also why no startup sound was made.
    EXPECT_TRUE (splash->soundToggle().getToggleState());
    EXPECT_EQ (splash->startupSound(), nullptr);

    splash->soundToggle().setToggleState (false, juce::dontSendNotification);
    // Called by hand, as dontSendNotification changes the state without telling the listeners; the
    // handler then deletes or writes the marker from the new state.
    splash->soundToggle().onClick();
    EXPECT_FALSE (OndrelSplash::startupSoundOffFile().exists());

    splash->soundToggle().setToggleState (true, juce::dontSendNotification);
    splash->soundToggle().onClick();
    EXPECT_TRUE (OndrelSplash::startupSoundOffFile().existsAsFile());
    splash->close();
}

TEST_F (Splash, AFolderNamedLikeTheSoundMarkerDoesNotSwitchTheSoundOff)
{
    // A folder exists but is not a file, so a check with exists() alone would wrongly mute the
    // sound.
    ASSERT_TRUE (OndrelSplash::startupSoundOffFile().createDirectory());
    EXPECT_TRUE (OndrelSplash::isStartupSoundOn());
}

TEST_F (Splash, PaintsTheFrameLogoAndSeparator)
{
    auto splash = make (false, false);
    // Cleared to transparent at the start, so zero alpha in the corner afterwards means that
    // nothing was painted there.
    juce::Image image (juce::Image::ARGB, 640, 634, true);
    {
        // The graphics context ends with this block, so the drawing is complete before pixels are
        // read.
        juce::Graphics g (image);
        splash->paintEntireComponent (g, false);
    }

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);              // transparent outside the rounded frame
    EXPECT_EQ (image.getPixelAt (320, 492), juce::Colour (0xff55555c)); // separator
    EXPECT_EQ (image.getPixelAt (320, 120).getAlpha(), 255);          // the logo's badge
    const auto nearTop = image.getPixelAt (20, 20), nearBottom = image.getPixelAt (20, 600);
    EXPECT_GT (nearTop.getBrightness(), nearBottom.getBrightness()); // gradient runs dark downwards
}
} // namespace
