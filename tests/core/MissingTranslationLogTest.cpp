/*
 * Runs MissingTranslationLog against real files under a temporary home and compares the whole log
 * file afterwards. A log is built from an on/off flag and a callback that supplies its folder; the
 * tests then look for a fixed file name in that folder. Between them they pin down the line
 * format, the once-per-text rule across failed writes and threads, and the choice of default
 * folder.
 */
#include "core/AppFolders.h"
#include "core/MissingTranslationLog.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ondrel;

namespace
{
class MissingTranslationLogTest : public test::TempHomeTest
{
protected:
    juce::File folder() const { return tempHome.home().getChildFile ("logs"); }
    juce::File file() const { return folder().getChildFile ("ondrel-langmiss.txt"); }

    MissingTranslationLog makeLog (bool on = true) const
    {
        // A text added while the folder is missing is not retried later, so the folder has to
        // exist before a test adds anything.
        folder().createDirectory();
        // The callback keeps its own copy of the folder and so does not depend on this function's
        // locals or on the fixture.
        const auto f = folder();
        return MissingTranslationLog (on, [f] { return f; });
    }
};
} // namespace

TEST_F (MissingTranslationLogTest, LinesAreTheTextWithEscapedLineFeedsThenCrLf)
{
    EXPECT_EQ (MissingTranslationLog::lineFor ("Plain"), "Plain\r\n");
    // Only line feeds are escaped; the lone carriage return stays, and the real line feed at the
    // end is the only one in the line.
    EXPECT_EQ (MissingTranslationLog::lineFor ("a\nb\r\nc"), "a\\nb\r\\nc\r\n");
    EXPECT_EQ (MissingTranslationLog::lineFor (juce::String::fromUTF8 ("caf\xc3\xa9")), "caf\xc3\xa9\r\n");
}

TEST_F (MissingTranslationLogTest, EachTextIsWrittenOnceAndTheFileIsAppendedTo)
{
    file().getParentDirectory().createDirectory();
    file().replaceWithText ("earlier run\r\n");

    auto log = makeLog();
    log.add ("First");
    log.add ("Second");
    log.add ("First");

    EXPECT_EQ (file().loadFileAsString(), "earlier run\r\nFirst\r\nSecond\r\n");
}

TEST_F (MissingTranslationLogTest, OffWritesNothing)
{
    auto log = makeLog (false);
    log.add ("Anything");
    EXPECT_FALSE (file().exists());
}

TEST_F (MissingTranslationLogTest, AnUnwritableFolderStillCountsTheTextAsLogged)
{
    bool available = false;
    const auto f = folder();
    // The callback reads the flag through a reference, so flipping it later redirects the same log
    // to the real folder.
    MissingTranslationLog log (true, [&] { return available ? f : f.getChildFile ("missing"); });

    log.add ("Lost");
    available = true;
    folder().createDirectory();
    log.add ("Lost");
    log.add ("Kept");

    EXPECT_EQ (file().loadFileAsString(), "Kept\r\n");
}

TEST_F (MissingTranslationLogTest, ALinkAtTheFileNameIsNotFollowed)
{
    auto log = makeLog();
    const auto victim = tempHome.home().getChildFile ("victim.txt");
    victim.replaceWithText ("precious");
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), file().getFullPathName().toRawUTF8()), 0);

    log.add ("Through the link");
    EXPECT_EQ (victim.loadFileAsString(), "precious");
}

TEST_F (MissingTranslationLogTest, TwoThreadsLogEveryTextExactlyOnce)
{
    auto log = makeLog();
    constexpr int texts = 300;

    const auto run = [&log]
    {
        for (int i = 0; i < texts; ++i)
            log.add ("Missing text number " + juce::String (i));
    };

    std::thread a (run), b (run);
    a.join();
    b.join();

    juce::StringArray lines;
    lines.addLines (file().loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.size(), texts);

    // The total alone would miss one text lost and another doubled; 300 lines left after removing
    // duplicates rules that out.
    lines.sort (false);
    lines.removeDuplicates (false);
    EXPECT_EQ (lines.size(), texts);
}

TEST_F (MissingTranslationLogTest, DefaultFolderIsPerUser)
{
    EXPECT_EQ (MissingTranslationLog::defaultFolder(), tempHome.runtimeDir());

    ::unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (MissingTranslationLog::defaultFolder(), programDataFolder());
    EXPECT_TRUE (programDataFolder().isDirectory());
    EXPECT_NE (MissingTranslationLog::defaultFolder(), juce::File::getSpecialLocation (juce::File::tempDirectory));
}
