#include "plugins/PluginHangRestart.h"

#include "ChildTests.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <string>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

constexpr const char* handOnChildVariable = "ONDREL_HAND_ON_CHILD";
constexpr const char* handOnSuite = "PluginHangRestartChild";
constexpr const char* handOnName = "RestartsIntoEnvWithTextsHandedOn";
constexpr const char* failedName = "RestartsIntoAProgramThatIsNotThere";

/** A connection list longer than the environment holds in one string (128 KiB), with a
    name that is no ASCII. */
juce::String longList()
{
    juce::String list;
    for (int i = 0; list.getNumBytesAsUTF8() < 200 * 1024; ++i)
        list << "Ondrel Quen:out_" << (i % 64 + 1) << juce::String (juce::CharPointer_UTF8 ("\tRouter \xc3\xa0 ")) << i << ":in_1\n";

    return list;
}

const juce::String handedText = juce::String ("first\tline\nsecond\n") + longList();

void handOnTheTexts()
{
    pluginHangRestart::handOn ("ONDREL_TEST_HANDED", [] { return handedText; });
    pluginHangRestart::handOn ("ONDREL_TEST_DROPPED", [] { return juce::String ("never"); });
    pluginHangRestart::stopHandingOn ("ONDREL_TEST_DROPPED");
    pluginHangRestart::handOn ("ONDREL_TEST_REPLACED", [] { return juce::String ("old"); });
    pluginHangRestart::handOn ("ONDREL_TEST_REPLACED", [] { return juce::String ("new"); });
    pluginHangRestart::handOn ("ONDREL_TEST_THROWS", []() -> juce::String { throw std::runtime_error ("no list"); });
}

PluginCrashGuard::Record stuckPlugIn()
{
    PluginCrashGuard::Record hung;
    hung.identifier = "VST3-Stuck";
    hung.name = "Stuck";
    return hung;
}

juce::File diagnosticLogIn (const juce::File& home) { return home.getChildFile ("diagnostic_log.txt"); }

/** The child: a restart whose new "program" is env, which prints the environment the new
    process gets. */
void restartIntoEnv()
{
    handOnTheTexts();
    pluginHangRestart::restartAfterHang (stuckPlugIn(), {}, juce::File ("/usr/bin/env"));
}

/** The child: a restart whose program is not there. */
void restartIntoNothing()
{
    handOnTheTexts();
    pluginHangRestart::restartAfterHang (stuckPlugIn(), {}, juce::File ("/nonexistent/ondrel-quen"),
                                         diagnosticLogIn (juce::File (juce::CharPointer_UTF8 (std::getenv ("HOME")))));
}

[[maybe_unused]] const bool handOnChildRegistered = test::registerChildTest (handOnChildVariable, handOnSuite, handOnName, restartIntoEnv);
[[maybe_unused]] const bool failedChildRegistered = test::registerChildTest (handOnChildVariable, handOnSuite, failedName, restartIntoNothing);

/** The value of `variable` in env's output; empty when it is not there. */
juce::String valueIn (const juce::String& envOutput, const juce::String& variable)
{
    for (const auto& line : juce::StringArray::fromLines (envOutput))
        if (line.startsWith (variable + "="))
            return line.fromFirstOccurrenceOf ("=", false, false);

    return {};
}

juce::Array<juce::File> handOnFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "ondrel-quen-handed-*");
}

using PluginHangRestartHandOn = test::TempHomeTest;

TEST_F (PluginHangRestartHandOn, TheNewProcessGetsEachTextWholeThroughAPrivateFileReadOnceAndDeleted)
{
    const auto run = test::runChildTest (handOnChildVariable, tempHome.home(), handOnSuite, handOnName, {});
    ASSERT_TRUE (run.started);
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_TRUE (run.output.contains ("\n" + juce::String (pluginHangRestart::variable) + "=VST3-Stuck\nStuck\n")) << run.output;
    EXPECT_FALSE (run.output.contains ("ONDREL_TEST_DROPPED"));
    EXPECT_FALSE (run.output.contains ("ONDREL_TEST_THROWS"));
    EXPECT_FALSE (run.output.contains ("first\tline")) << "no text travels in the environment";

    // Two files, each only the user's, in the runtime folder.
    const auto files = handOnFilesIn (tempHome.runtimeDir());
    ASSERT_EQ (files.size(), 2) << run.output;
    for (const auto& file : files)
    {
        struct stat info {};
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE (S_ISREG (info.st_mode));
        EXPECT_EQ (info.st_mode & 0777, 0600u) << file.getFileName();
    }

    // The new start takes each text as it was handed on, once.
    const auto handed = valueIn (run.output, "ONDREL_TEST_HANDED");
    const auto replaced = valueIn (run.output, "ONDREL_TEST_REPLACED");
    ASSERT_TRUE (handed.isNotEmpty()) << run.output;
    ::setenv ("ONDREL_TEST_HANDED", handed.toRawUTF8(), 1);
    ::setenv ("ONDREL_TEST_REPLACED", replaced.toRawUTF8(), 1);
    const auto text = pluginHangRestart::takeHandedOn ("ONDREL_TEST_HANDED");
    EXPECT_GT (text.getNumBytesAsUTF8(), 128u * 1024u);
    EXPECT_TRUE (text == handedText) << "the text arrives byte for byte";
    EXPECT_EQ (pluginHangRestart::takeHandedOn ("ONDREL_TEST_REPLACED"), "new");
    EXPECT_EQ (std::getenv ("ONDREL_TEST_HANDED"), nullptr);
    EXPECT_TRUE (handOnFilesIn (tempHome.runtimeDir()).isEmpty()) << "read once and deleted";

    ::setenv ("ONDREL_TEST_HANDED", handed.toRawUTF8(), 1);
    EXPECT_EQ (pluginHangRestart::takeHandedOn ("ONDREL_TEST_HANDED"), "");
}

TEST_F (PluginHangRestartHandOn, ARestartWhoseProgramCannotStartSaysSoAndClaimsNothing)
{
    const auto run = test::runChildTest (handOnChildVariable, tempHome.home(), handOnSuite, failedName, {});
    ASSERT_TRUE (run.started);
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 1u) << run.output;
    EXPECT_FALSE (run.output.contains ("started again")) << run.output;
    EXPECT_TRUE (run.output.contains ("the plug-in Stuck stopped answering, and the program could not start again "
                                      "(/nonexistent/ondrel-quen: No such file or directory)"))
        << run.output;

    const auto log = diagnosticLogIn (tempHome.home()).loadFileAsString();
    EXPECT_TRUE (log.contains ("the program could not start again")) << log;
    EXPECT_TRUE (log.endsWith ("\r\n")) << log;
    EXPECT_TRUE (handOnFilesIn (tempHome.runtimeDir()).isEmpty()) << "no file is left for a start that never comes";
}

// What the variable names is only ever a hand-on file of this user's: a path, a link or a
// file others may read is not taken, and no other file is deleted; a file's bytes are read
// as checked UTF-8.
TEST_F (PluginHangRestartHandOn, AStartTakesOnlyAPrivateHandOnFileAndReadsItAsCheckedText)
{
    const auto folder = pluginHangRestart::handOnFolder();
    ASSERT_EQ (folder, tempHome.runtimeDir());
    const juce::String token = "0123456789abcdef01234567";
    const auto named = folder.getChildFile ("ondrel-quen-handed-" + token);
    const auto elsewhere = tempHome.home().getChildFile ("project.ondrel");
    ASSERT_TRUE (elsewhere.replaceWithText ("the user's"));
    ASSERT_EQ (::chmod (elsewhere.getFullPathName().toRawUTF8(), 0600), 0);   // as private as a hand-on file

    const auto take = [&] (const juce::String& value)
    {
        ::setenv ("ONDREL_TEST_TAKEN", value.toRawUTF8(), 1);
        const auto text = pluginHangRestart::takeHandedOn ("ONDREL_TEST_TAKEN");
        EXPECT_EQ (std::getenv ("ONDREL_TEST_TAKEN"), nullptr);
        return text;
    };

    // A path, a name outside the folder.
    EXPECT_EQ (take (elsewhere.getFullPathName()), "");
    EXPECT_EQ (take ("../project.ondrel"), "");
    EXPECT_TRUE (elsewhere.existsAsFile());

    // A link at the file's name.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), named.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (take (token), "");
    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_EQ (elsewhere.loadFileAsString(), "the user's");
    EXPECT_FALSE (named.exists() || named.isSymbolicLink()) << "the link goes, never what it points to";

    // A file others may read: not taken, and gone.
    ASSERT_TRUE (named.replaceWithText ("open to all"));
    ASSERT_EQ (::chmod (named.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (take (token), "");
    EXPECT_FALSE (named.exists());

    // A private file with a Latin-1 byte and a NUL in it.
    const char bytes[] = { 'a', '\t', (char) 0xe0, 'b', 0, 'c' };
    ASSERT_TRUE (named.replaceWithData (bytes, sizeof (bytes)));
    ASSERT_EQ (::chmod (named.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (take (token), juce::String (juce::CharPointer_UTF8 ("a\t\xef\xbf\xbd" "b\xef\xbf\xbd" "c")));
    EXPECT_FALSE (named.exists());

    // Every byte stays, a leading U+FEFF too (a port's name may begin with it): the text
    // has no byte-order mark to drop, well-formed or not.
    const struct
    {
        std::string bytes, text;
    } marked[] = {
        { "\xef\xbb\xbfgame:out_1\tOndrel Quen:in_1\n", "\xef\xbb\xbfgame:out_1\tOndrel Quen:in_1\n" },
        { "\xef\xbb\xbf\xef\xbb\xbf" "a", "\xef\xbb\xbf\xef\xbb\xbf" "a" },
        { "\xef\xbb\xbf" "a\xe0", "\xef\xbb\xbf" "a\xef\xbf\xbd" },
    };

    for (const auto& c : marked)
    {
        ASSERT_TRUE (named.replaceWithData (c.bytes.data(), c.bytes.size()));
        ASSERT_EQ (::chmod (named.getFullPathName().toRawUTF8(), 0600), 0);
        const auto text = take (token);
        EXPECT_EQ (std::string (text.toRawUTF8(), text.getNumBytesAsUTF8()), c.text);
    }
}

/** Sets the entry's times (a link's own, not its file's) to `secondsAgo` before now. */
bool makeOld (const juce::File& entry, int secondsAgo)
{
    struct timespec times[2] {};
    times[0].tv_sec = times[1].tv_sec = ::time (nullptr) - secondsAgo;
    return ::utimensat (AT_FDCWD, entry.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A start deletes the hand-on files no process reads any more, and only those: this user's
// regular files by the names hand-on files get, written long ago; everything else in the
// folder stays as it is. The start's own file, however old, is read before.
TEST_F (PluginHangRestartHandOn, AStartDeletesOnlyTheHandOnFilesLeftByRestartsBefore)
{
    const auto folder = pluginHangRestart::handOnFolder();
    ASSERT_EQ (folder, tempHome.runtimeDir());
    const auto outside = tempHome.home().getChildFile ("old notes.txt");
    ASSERT_TRUE (outside.replaceWithText ("the user's"));
    ASSERT_TRUE (makeOld (outside, 3600));

    const auto token = [] (const char* last) { return juce::String::repeatedString ("0", 23) + last; };
    enum class Kind { file, link, folder };
    struct Case
    {
        juce::String name;
        Kind kind;
        int secondsAgo;
        bool goes;
    };
    const Case cases[] = {
        { "ondrel-quen-handed-" + token ("a"), Kind::file, 3600, true },               // left by a restart an hour ago
        { "ondrel-quen-handed-" + token ("b"), Kind::file, 11 * 60, true },            // just past the age
        { "ondrel-quen-handed-" + token ("c"), Kind::file, 60, false },                // its new process may still read it
        { "ondrel-quen-handed-" + token ("d"), Kind::file, 0, false },
        { "ondrel-quen-handed-" + token ("A"), Kind::file, 3600, false },              // no name the program gives
        { "ondrel-quen-handed-" + token ("ab"), Kind::file, 3600, false },
        { "ondrel-quen-handed-" + token (""), Kind::file, 3600, false },
        { "ondrel-quen-handed-" + token ("e") + ".txt", Kind::file, 3600, false },
        { "x-ondrel-quen-handed-" + token ("f"), Kind::file, 3600, false },
        { "pulse-notes", Kind::file, 3600, false },
        { "ondrel-quen-handed-" + token ("1"), Kind::link, 3600, false },              // never followed, nor taken
        { "ondrel-quen-handed-" + token ("2"), Kind::folder, 3600, false },
    };

    for (const auto& c : cases)
    {
        const auto entry = folder.getChildFile (c.name);
        if (c.kind == Kind::file)
            ASSERT_TRUE (entry.replaceWithText ("left")) << c.name;
        else if (c.kind == Kind::link)
            ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), entry.getFullPathName().toRawUTF8()), 0) << c.name;
        else
            ASSERT_TRUE (entry.createDirectory()) << c.name;
        ASSERT_TRUE (makeOld (entry, c.secondsAgo)) << c.name;
    }

    // A start that was handed nothing sweeps as well.
    ::unsetenv ("ONDREL_TEST_TAKEN");
    EXPECT_EQ (pluginHangRestart::takeHandedOn ("ONDREL_TEST_TAKEN"), "");

    for (const auto& c : cases)
    {
        struct stat info {};
        const bool there = ::lstat (folder.getChildFile (c.name).getFullPathName().toRawUTF8(), &info) == 0;
        EXPECT_EQ (there, ! c.goes) << c.name;
    }
    EXPECT_EQ (outside.loadFileAsString(), "the user's");

    // A restart's own file is taken, however late its start reads it; the others swept.
    const auto own = folder.getChildFile ("ondrel-quen-handed-" + token ("9"));
    ASSERT_TRUE (own.replaceWithText ("mine"));
    ASSERT_EQ (::chmod (own.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (makeOld (own, 3600));
    const auto other = folder.getChildFile ("ondrel-quen-handed-" + token ("8"));
    ASSERT_TRUE (other.replaceWithText ("another's"));
    ASSERT_TRUE (makeOld (other, 3600));
    ::setenv ("ONDREL_TEST_TAKEN", token ("9").toRawUTF8(), 1);
    EXPECT_EQ (pluginHangRestart::takeHandedOn ("ONDREL_TEST_TAKEN"), "mine");
    EXPECT_FALSE (own.exists());
    EXPECT_FALSE (other.exists());
}

TEST_F (PluginHangRestartHandOn, TheHungPlugInIsReadAsCheckedTextOnceAndOutOfTheEnvironment)
{
    ::setenv (pluginHangRestart::variable, "VST3-\xe0-id\nGain \xe0", 1);
    const auto hung = pluginHangRestart::takeHungPlugin();
    EXPECT_EQ (hung.identifier, juce::String (juce::CharPointer_UTF8 ("VST3-\xef\xbf\xbd-id")));
    EXPECT_EQ (hung.name, juce::String (juce::CharPointer_UTF8 ("Gain \xef\xbf\xbd")));
    EXPECT_EQ (std::getenv (pluginHangRestart::variable), nullptr);
    EXPECT_EQ (pluginHangRestart::takeHungPlugin().identifier, "");
}

} // namespace
