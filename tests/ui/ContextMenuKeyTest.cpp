/*
 * Drives a context-menu key watcher by hand and checks which keys open a menu and which windows it
 * marks. Shift+F10 goes through keyPressed, which asks the hook in contextMenuKeyHook() first and
 * then posts its trigger to the message loop. The Applications key goes through keyStateChanged,
 * with a replaceable probe for the key and, in the timing tests, a manual clock. The hook slot is
 * shared by the tests, so one that fills it must empty it again.
 */
#include "UiTestSupport.h"

#include "ManualClock.h"
#include "MessageLoop.h"
#include "ui/ContextMenuKey.h"
#include "ui/WindowFocusForwarder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

struct KeyRow
{
    int code, mods;
    bool opens;
};

class MenuKeys : public ::testing::TestWithParam<KeyRow> {};

// Each row is put to the free function and to keyPressed, so the two cannot disagree about a key.
TEST_P (MenuKeys, OnlyPlainShiftF10Counts)
{
    const auto& row = GetParam();

    EXPECT_EQ (A11y::isContextMenuKeyPress (key (row.code, row.mods)), row.opens);

    A11y::ContextMenuKey menuKey;
    juce::Component window;
    EXPECT_EQ (menuKey.keyPressed (key (row.code, row.mods), &window), row.opens);
    runMessageLoopFor (5); // the posted trigger finds no focused component: nothing happens
}

INSTANTIATE_TEST_SUITE_P (Rows, MenuKeys, ::testing::Values (
    KeyRow { juce::KeyPress::F10Key, shift, true },
    KeyRow { juce::KeyPress::F10Key, shift | ctrl, false },
    KeyRow { juce::KeyPress::F10Key, shift | alt, false },
    KeyRow { juce::KeyPress::F10Key, 0, false },
    KeyRow { juce::KeyPress::F10Key, ctrl, false },
    KeyRow { juce::KeyPress::F9Key, shift, false },
    KeyRow { 'a', shift, false }));

TEST (ContextMenuKey, LeavesTheKeyAloneWhenTheHookClaimsIt)
{
    A11y::ContextMenuKey menuKey;
    juce::Component window;
    int asked = 0;
    bool claim = true;
    contextMenuKeyHook() = [&] (const juce::KeyPress& k)
    {
        ++asked;
        EXPECT_EQ (k.getKeyCode(), juce::KeyPress::F10Key);
        return claim;
    };

    // A hook that returns true keeps the key for itself, so keyPressed reports the key as not
    // handled.
    EXPECT_FALSE (menuKey.keyPressed (key (juce::KeyPress::F10Key, shift), &window));
    claim = false;
    EXPECT_TRUE (menuKey.keyPressed (key (juce::KeyPress::F10Key, shift), &window));
    EXPECT_FALSE (menuKey.keyPressed (key (juce::KeyPress::F10Key, 0), &window));
    EXPECT_EQ (asked, 2) << "the hook is asked only about Shift+F10";

    // The lambda holds references to asked and claim, which end with this test, so the slot must
    // be emptied before returning.
    contextMenuKeyHook() = nullptr;
    runMessageLoopFor (5);
}

TEST (ContextMenuKey, AttachesToEachWindowOnceAndDetachesAtTheEnd)
{
    juce::Component window, child;
    window.addAndMakeVisible (child);

    {
        A11y::ContextMenuKey menuKey;
        // Focus on a child marks its top-level window, not the child. The next call meets that
        // window already marked, and null must change nothing.
        menuKey.globalFocusChanged (&child);
        menuKey.globalFocusChanged (&window);
        menuKey.globalFocusChanged (nullptr);
        EXPECT_TRUE (window.getProperties().contains ("ondrelContextMenuKey"));
        EXPECT_FALSE (child.getProperties().contains ("ondrelContextMenuKey"));
    }

    EXPECT_FALSE (window.getProperties().contains ("ondrelContextMenuKey"));
}

TEST (ContextMenuKey, AWindowDeletedFirstIsSkippedAtTheEnd)
{
    A11y::ContextMenuKey menuKey;
    auto window = std::make_unique<juce::Component>();
    menuKey.globalFocusChanged (window.get());
    window.reset();
    SUCCEED(); // the destructor must not touch the deleted window
}

TEST (ContextMenuKey, AHeldApplicationsKeyOpensOneMenu)
{
    ManualClock clock;
    clock.setMillis (50000.0);
    A11y::ContextMenuKey menuKey (clock);
    bool down = false;
    menuKey.isApplicationsKeyDown = [&down] { return down; };
    juce::Component window;

    down = true;
    EXPECT_TRUE (menuKey.keyStateChanged (true, &window));
    EXPECT_EQ (menuKey.applicationsKeyOpens(), 1);

    for (int i = 0; i < 20; ++i) // auto-repeat every 100 ms for two seconds
    {
        // The repeats span 2000 ms, more than the 1200 ms pause after which a held key opens
        // again, yet each gap is only 100 ms. The pause therefore counts from the last repeat, not
        // from the opening.
        clock.advanceMillis (100.0);
        EXPECT_TRUE (menuKey.keyStateChanged (true, &window));
    }

    EXPECT_EQ (menuKey.applicationsKeyOpens(), 1) << "repeats of a held key open nothing";

    EXPECT_FALSE (menuKey.keyStateChanged (false, &window)) << "another key released while held";
    EXPECT_EQ (menuKey.applicationsKeyOpens(), 1);

    down = false;
    EXPECT_FALSE (menuKey.keyStateChanged (false, &window));
    down = true;
    // 10 ms is far below that pause, so it is the release, seen through the probe, that allows the
    // second opening.
    clock.advanceMillis (10.0);
    EXPECT_TRUE (menuKey.keyStateChanged (true, &window));
    EXPECT_EQ (menuKey.applicationsKeyOpens(), 2) << "after release the next press opens at once";
}

TEST (ContextMenuKey, AHeldKeyPausedFor1200MsOpensAgain)
{
    ManualClock clock;
    clock.setMillis (50000.0);
    A11y::ContextMenuKey menuKey (clock);
    menuKey.isApplicationsKeyDown = [] { return true; };
    juce::Component window;

    menuKey.keyStateChanged (true, &window);
    clock.advanceMillis (1199.0);
    menuKey.keyStateChanged (true, &window);
    EXPECT_EQ (menuKey.applicationsKeyOpens(), 1);
    // The event at 1199 ms restarted the count, so a full 1200 ms is needed again, and exactly
    // 1200 is enough.
    clock.advanceMillis (1200.0);
    menuKey.keyStateChanged (true, &window);
    EXPECT_EQ (menuKey.applicationsKeyOpens(), 2);
}

TEST (ContextMenuKey, OtherKeysWithoutTheApplicationsKeyAreNotTaken)
{
    A11y::ContextMenuKey menuKey;
    menuKey.isApplicationsKeyDown = [] { return false; };
    juce::Component window;
    EXPECT_FALSE (menuKey.keyStateChanged (true, &window));
    EXPECT_EQ (menuKey.applicationsKeyOpens(), 0);
}

TEST (ContextMenuKey, TheHookSlotStartsEmptyAndCanBeCleared)
{
    EXPECT_FALSE (contextMenuKeyHook());
    contextMenuKeyHook() = [] (const juce::KeyPress&) { return true; };
    EXPECT_TRUE (contextMenuKeyHook());
    contextMenuKeyHook() = nullptr;
    EXPECT_FALSE (contextMenuKeyHook());
}

TEST (ContextMenuKey, AHiddenComponentOpensNothingAndSaysNothing)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder recorder;
    A11y::ContextMenuKey menuKey;
    juce::TextButton button ("Play");

    // The button has no parent and is not on the desktop, so it does not count as showing.
    EXPECT_FALSE (A11y::openContextMenuFor (button));
    menuKey.trigger (&button);
    menuKey.trigger (nullptr);
    // Gives posted work time to run, so that a late announcement would still be recorded.
    runMessageLoopFor (20);
    EXPECT_TRUE (recorder.entries.empty());
}

TEST (ContextMenuKey, ApplicationsKeyCodeIsTheX11MenuKey)
{
    // The X11 keysym for Menu is 0xff67; JUCE on Linux combines its low byte with the flag
    // 0x10000000 for extended keys.
    EXPECT_EQ (A11y::applicationsKeyCode(), 0x10000067);
}

//==============================================================================
TEST (WindowFocusForwarder, IgnoresPlainComponents)
{
    A11y::WindowFocusForwarder forwarder;
    juce::Component plain;
    forwarder.globalFocusChanged (&plain);
    forwarder.globalFocusChanged (nullptr);
    runMessageLoopFor (5);
    SUCCEED();
}

} // namespace
} // namespace ondrel::test
