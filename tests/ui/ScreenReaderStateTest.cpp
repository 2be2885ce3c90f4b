/*
 * Checks how the screen reader state is cached, asked for in the background and read from a child
 * process, and how announcements depend on it. A manual clock moves the cache's age without
 * waiting, and counted or blocked queries show when a question is really asked. The child process
 * tests use real tools under /bin and are skipped where those do not exist. The announcement tests
 * replace the reader state and the sink for the length of a scope.
 */
#include "UiTestSupport.h"

#include "ManualClock.h"
#include "platform/ScreenReaderState.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sys/wait.h>

namespace ondrel::test
{
namespace
{

struct CountingQuery
{
    bool answer = true;
    int calls = 0;

    ScreenReaderState::Query make()
    {
        // The lambda points at this object, so the tests declare it before the state that keeps
        // the query.
        return [this] { ++calls; return answer; };
    }
};

TEST (ScreenReaderState, KeepsTheAnswerFor2000MsAndAsksAgainAt2001)
{
    struct Row { double gapMs; int expectedCalls; };

    // A fresh clock and state per row keep the gaps independent. An answer exactly 2000 ms old is
    // still used, and one millisecond more brings a second call.
    for (const auto row : { Row { 0.0, 1 }, Row { 1999.0, 1 }, Row { 2000.0, 1 }, Row { 2001.0, 2 }, Row { 5000.0, 2 } })
    {
        ManualClock clock;
        clock.setMillis (10000.0);
        CountingQuery q;
        ScreenReaderState state (q.make(), clock);

        EXPECT_TRUE (state.isActive());
        clock.advanceMillis (row.gapMs);
        EXPECT_TRUE (state.isActive());
        EXPECT_EQ (q.calls, row.expectedCalls) << "gap " << row.gapMs;
    }
}

TEST (ScreenReaderState, FollowsAChangedAnswerAfterTheCacheRunsOut)
{
    ManualClock clock;
    clock.setMillis (500.0);
    CountingQuery q;
    ScreenReaderState state (q.make(), clock);

    EXPECT_TRUE (state.isActive());
    q.answer = false;
    clock.advanceMillis (1500.0);
    EXPECT_TRUE (state.isActive()) << "still cached";
    // The answer is now 1500 + 600 = 2100 ms old, past the limit, so the changed value is picked
    // up.
    clock.advanceMillis (600.0);
    EXPECT_FALSE (state.isActive());
}

TEST (ScreenReaderState, ACheckAtCounterZeroStillCounts)
{
    ManualClock clock; // the counter reads 0
    CountingQuery q;
    ScreenReaderState state (q.make(), clock);

    // The first check is stamped 0, which must not be mistaken for never having checked. At 1000
    // ms the answer is still fresh.
    state.isActive();
    clock.advanceMillis (1000.0);
    state.isActive();
    EXPECT_EQ (q.calls, 1);
}

TEST (ScreenReaderState, TheCacheSurvivesTheCounterWrappingAround)
{
    ManualClock clock;
    clock.setMillis (4294967295.0 - 500.0); // 500 ms before the 32-bit counter wraps
    CountingQuery q;
    ScreenReaderState state (q.make(), clock);

    state.isActive();
    // In 32 bits the counter now reads 499, far below the stamp. The age must come out as 1000 ms,
    // so no new call is made; at 2500 ms one is.
    clock.advanceMillis (1000.0);
    state.isActive();
    EXPECT_EQ (q.calls, 1);
    clock.advanceMillis (1500.0);
    state.isActive();
    EXPECT_EQ (q.calls, 2);
}

TEST (ScreenReaderState, ANewQueryOrInvalidateAsksAtOnce)
{
    ManualClock clock;
    clock.setMillis (100.0);
    CountingQuery q;
    ScreenReaderState state (q.make(), clock);

    // The clock stands still throughout this test, so age alone would never cause a second
    // question.
    state.isActive();
    state.invalidate();
    state.isActive();
    EXPECT_EQ (q.calls, 2);

    state.setQuery ([] { return false; });
    EXPECT_FALSE (state.isActive());
}

//==============================================================================
// Waits (on the test's thread) until the state's background question has been answered.
bool waitForAnswer (const ScreenReaderState& state)
{
    // Gives up after 500 rounds of 10 ms, about five seconds, and returns false if the question is
    // still out.
    for (int i = 0; i < 500 && state.isQueryPending(); ++i)
        juce::Thread::sleep (10);

    return ! state.isQueryPending();
}

TEST (ScreenReaderState, AHangingDesktopQuestionNeverHoldsUpTheCaller)
{
    ManualClock clock;
    clock.setMillis (1000.0);
    // The event is manual-reset: once signalled it stays so, and the second background question
    // further down returns without blocking. The 10 s limit inside the query keeps a failing test
    // from hanging for good.
    juce::WaitableEvent release (true);
    std::atomic<int> calls { 0 };
    ScreenReaderState state ({}, clock);
    state.setBackgroundQuery ([&] { ++calls; release.wait (10000); return true; });

    // The question hangs until released, yet every call returns at once with the last answer.
    EXPECT_FALSE (state.isActive());
    EXPECT_TRUE (state.isQueryPending());
    // The cache is long out of date here, but a question still under way holds back another one.
    clock.advanceMillis (5000.0);
    EXPECT_FALSE (state.isActive());
    EXPECT_EQ (state.queryCount(), 1) << "no second question while the first is out";

    release.signal();
    ASSERT_TRUE (waitForAnswer (state));
    EXPECT_EQ (calls.load(), 1);

    clock.setMillis (1500.0); // within 2000 ms of the check that started the question
    EXPECT_TRUE (state.isActive()) << "the answer that came in is used";
    EXPECT_EQ (state.queryCount(), 1);

    // The time is now 3501, which is 2501 ms after the first check at 1000. The old answer is
    // returned at once while the new question runs.
    clock.advanceMillis (2001.0);
    EXPECT_TRUE (state.isActive());
    EXPECT_EQ (state.queryCount(), 2) << "a stale answer asks again in the background";
    ASSERT_TRUE (waitForAnswer (state));
}

TEST (ScreenReaderState, AnAnswerToAReplacedQuestionIsDropped)
{
    ManualClock clock;
    clock.setMillis (1000.0);
    juce::WaitableEvent release (true);
    ScreenReaderState state ({}, clock);
    state.setBackgroundQuery ([&] { release.wait (10000); return true; });

    EXPECT_FALSE (state.isActive());
    // The question is forgotten while it is still blocked, so its true arrives after the state has
    // moved on.
    state.invalidate();
    release.signal();
    ASSERT_TRUE (waitForAnswer (state));

    state.setQuery ([] { return false; }); // from now on asked at once
    EXPECT_FALSE (state.isActive()) << "the late true belonged to the forgotten question";
}

TEST (ScreenReaderState, ReadsTheDesktopSwitchAnswers)
{
    struct Row { const char* output; bool expected; };

    // A true answer may carry the leading b and surrounding blanks, but the word must match whole,
    // so truex is false. Empty output and error text also count as false.
    for (const auto row : { Row { "b true\n", true }, Row { "b false\n", false }, Row { "true\n", true },
                            Row { "false", false }, Row { "", false }, Row { "Failed to get property", false },
                            Row { "  b true  ", true }, Row { "truex", false } })
        EXPECT_EQ (ScreenReaderState::parseSwitchAnswer (row.output), row.expected) << row.output;
}

TEST (ScreenReaderState, AMissingOrRelativeToolAnswersNothing)
{
    EXPECT_TRUE (ScreenReaderState::runWithTimeout ({ "/nonexistent/tool", "x" }, 100).isEmpty());
    // This command would print true if it ran, so the empty result shows that a tool without an
    // absolute path is not started.
    EXPECT_TRUE (ScreenReaderState::runWithTimeout ({ "sh", "-c", "echo true" }, 100).isEmpty());
    EXPECT_TRUE (ScreenReaderState::runWithTimeout ({}, 100).isEmpty());
}

TEST (ScreenReaderState, AChildThatHangsIsCutOffAtTheTimeOut)
{
    const juce::File sleep ("/bin/sleep");

    if (! sleep.existsAsFile())
        GTEST_SKIP() << "no /bin/sleep";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (ScreenReaderState::runWithTimeout ({ sleep.getFullPathName(), "5" }, 100).isEmpty());
    // The limit leaves room for a slow machine yet stays below the child's five seconds, so
    // waiting for the child to finish would fail.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
}

TEST (ScreenReaderState, AChildCutOffAtTheTimeOutLeavesNoZombie)
{
    const juce::File sleep ("/bin/sleep");

    if (! sleep.existsAsFile())
        GTEST_SKIP() << "no /bin/sleep";

    EXPECT_TRUE (ScreenReaderState::runWithTimeout ({ sleep.getFullPathName(), "5" }, 50).isEmpty());
    juce::Thread::sleep (100);

    // Peeks at exited but unreaped children without reaping them.
    siginfo_t info {};
    // With no children at all waitid fails, and with children that have not exited it succeeds and
    // leaves si_pid at 0. Both are fine; a nonzero pid means a child was left unreaped.
    const auto result = waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
    EXPECT_TRUE (result != 0 || info.si_pid == 0) << "zombie child " << info.si_pid;
}

TEST (ScreenReaderState, ArgumentsReachTheChildUnchanged)
{
    const juce::File echo ("/bin/echo");

    if (! echo.existsAsFile())
        GTEST_SKIP() << "no /bin/echo";

    // The blank, semicolon and dollar sign would be interpreted by a shell. Getting them back
    // intact shows the text was passed as one argument; trim removes the newline from echo.
    EXPECT_EQ (ScreenReaderState::runWithTimeout ({ echo.getFullPathName(), "a b;$(x)" }, 2000).trim(), "a b;$(x)");
}

//==============================================================================
TEST (Announce, ReachesTheSinkWhenAScreenReaderRuns)
{
    ScopedScreenReader reader (true);
    AnnouncementRecorder recorder;

    announce ("Muted");
    announce ("Solo", true);

    ASSERT_EQ (recorder.entries.size(), 2u);
    EXPECT_EQ (recorder.entries[0].text, "Muted");
    EXPECT_FALSE (recorder.entries[0].high);
    EXPECT_EQ (recorder.entries[1].text, "Solo");
    EXPECT_TRUE (recorder.entries[1].high);
    EXPECT_TRUE (isScreenReaderActive());
}

TEST (Announce, SaysNothingForAnEmptyTextOrWithoutAScreenReader)
{
    AnnouncementRecorder recorder;

    {
        // The two conditions are tried apart: here a reader runs but the text is empty, below the
        // text is fine but no reader runs.
        ScopedScreenReader reader (true);
        announce ({});
    }

    {
        ScopedScreenReader reader (false);
        announce ("Muted");
        EXPECT_FALSE (isScreenReaderActive());
    }

    EXPECT_TRUE (recorder.entries.empty());
}

} // namespace
} // namespace ondrel::test
