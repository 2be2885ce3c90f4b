/*
 * Opens settings through openSettingsFileSafely, the door, and checks what becomes of the values,
 * the file and the user's messages. A test puts something at the settings path, opens it, and then
 * looks at the PropertiesFile it got, at the file on disk and at the .unreadable copy beside it.
 * The fixture's handler collects the messages, which are counted because a problem is to be told
 * once per file. Saves through the shared DurableWriter reach the disk later, so tests that depend
 * on the disk first run the message loop until they are written.
 */
#include "core/AppFolders.h"
#include "core/SettingsFile.h"
#include "core/SettingsNotices.h"
#include "platform/DiskSync.h"
#include "platform/DurableWriter.h"
#include "platform/FileReading.h"

#include "FailingOpens.h"
#include "MessageLoop.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ondrel;

namespace
{
class SettingsFileSafety : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // Set before a test opens its first file, so that its messages land in problems and can be
        // counted.
        setSettingsProblemHandler ([this] (const juce::String& message) { problems.add (message); });
        ASSERT_TRUE (folder().createDirectory());
    }

    void TearDown() override
    {
        // The handler holds a pointer to this fixture; left in place, it would add a later message
        // to a destroyed array.
        setSettingsProblemHandler (nullptr);
    }

    juce::File folder() const { return tempHome.home().getChildFile ("settings"); }
    juce::File file() const { return folder().getChildFile ("Test.settings"); }
    // Where the door moves a file it cannot use: the same folder and name with .unreadable added.
    juce::File aside() const { return folder().getChildFile ("Test.settings.unreadable"); }

    static juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        // A change starts a three-second timer instead of being saved at once, so a test can look
        // at unsaved settings and choose the moment of the save itself.
        o.millisecondsBeforeSaving = 3000;
        return o;
    }

    void writeBytes (const void* data, size_t size) const
    {
        // A failed ASSERT returns from this helper alone; the test that called it goes on.
        ASSERT_TRUE (file().replaceWithData (data, size));
    }

    void writeText (const juce::String& text) const
    {
        ASSERT_TRUE (file().replaceWithText (text));
    }

    juce::StringArray problems;
};

// Covers a plain attribute, an escaped one that reads as <Init>, and a value stored as a child
// element.
const char* const goodFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                             "  <VALUE name=\"menuStyle\" val=\"1\"/>\n"
                             "  <VALUE name=\"lastPreset\" val=\"&lt;Init&gt;\"/>\n"
                             "  <VALUE name=\"audioDeviceState\">\n    <DEVICESETUP deviceType=\"JACK\"/>\n  </VALUE>\n"
                             "</PROPERTIES>\n";

TEST_F (SettingsFileSafety, AGoodFileIsReadAsTheFrameworkReadsItAndLeftAlone)
{
    writeText (goodFile);
    const auto before = file().loadFileAsString();

    const auto settings = openSettingsFileSafely (file(), options());
    EXPECT_EQ (settings->getValue ("menuStyle"), "1");
    EXPECT_EQ (settings->getValue ("lastPreset"), "<Init>");
    ASSERT_NE (settings->getXmlValue ("audioDeviceState"), nullptr);
    EXPECT_EQ (settings->getXmlValue ("audioDeviceState")->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (settings->getFile(), file());
    EXPECT_EQ (file().loadFileAsString(), before);
    EXPECT_FALSE (aside().exists());
    EXPECT_TRUE (problems.isEmpty());
}

struct HostileFile
{
    const char* name;
    // Bytes rather than a string, since some rows are no valid text or contain zeros, and the file
    // kept aside must match them exactly.
    juce::MemoryBlock bytes;
};

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Taking the array by reference keeps the literal's full length, so a zero inside would not end
// it; size - 1 leaves out the terminator.
template <size_t size>
juce::MemoryBlock rawBytes (const char (&bytes)[size])
{
    return { bytes, size - 1 };
}

// Each of these hung the program at start, overflowed its stack, read out of bounds or
// cost gigabytes when the framework read it.
std::vector<HostileFile> hostileFiles()
{
    juce::MemoryOutputStream compressed;
    // These four letters mark the framework's compressed binary form, and a zipped stream follows
    // them.
    compressed.writeInt ((int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
    {
        // The compressor writes the rest of its output when it is destroyed, so this scope has to
        // end before getMemoryBlock is called below.
        juce::GZIPCompressorOutputStream zipped (compressed, 9);
        zipped.writeRepeatedByte (0, 1 << 20);   // unpacks to a megabyte of nothing
    }

    // Some rows are well-formed files whose trouble lies in a value, because the framework parses
    // values as XML again when it saves. The first such value unescapes to <a><?x?>b</a>, a
    // processing instruction followed by text. The ioNames value holds 50,000 pieces with two
    // references each, hence the 100,000 in its name.
    return {
        { "processing instruction then text", bytesOf ("<PROPERTIES><?x?>a</PROPERTIES>") },
        { "nested 100,000 deep", bytesOf ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000)
                                          + juce::String::repeatedString ("</a>", 100000) + "</PROPERTIES>") },
        { "cut inside a character", rawBytes ("<PROPERTIES><VALUE name=\"a\" val=\"caf\xC3") },
        { "entity used 20,000 times", bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY e \"" + juce::String::repeatedString ("x", 50000)
                                               + "\">]><PROPERTIES><VALUE name=\"a\" val=\""
                                               + juce::String::repeatedString ("&e;", 20000) + "\"/></PROPERTIES>") },
        { "a value that hangs the framework when it saves",
          bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;\"/></PROPERTIES>") },
        { "a value the framework's parser copies once per reference, 100,000 times",
          bytesOf ("<PROPERTIES><VALUE name=\"ioNames\" val=\"" + juce::String::repeatedString ("{&quot;a&quot;:", 50000)
                   + "\"/></PROPERTIES>") },
        { "a value it would hand back to its parser with a reference cut off",
          bytesOf ("<PROPERTIES><VALUE name=\"a\" val=\"&lt;a&gt;&amp;&lt;b&gt;&amp;#x41;&lt;/a&gt;\"/></PROPERTIES>") },
        { "compressed binary form", compressed.getMemoryBlock() },
        { "not a settings file", bytesOf ("<plist version=\"1.0\"><dict/></plist>") },
        { "garbage", bytesOf ("<<< not xml") },
    };
}

TEST_F (SettingsFileSafety, AHostileFileIsMovedAsideAndTheSettingsStartEmptyAndSave)
{
    for (const auto& hostile : hostileFiles())
    {
        // A copy left by the row before would satisfy the checks below even if nothing had been
        // moved.
        aside().deleteFile();
        writeBytes (hostile.bytes.getData(), hostile.bytes.getSize());

        {
            const auto settings = openSettingsFileSafely (file(), options());
            EXPECT_EQ (settings->getAllProperties().size(), 0) << hostile.name;
            // The file is moved, not copied, so the path stays free until the save below writes a
            // new one.
            EXPECT_FALSE (file().exists()) << hostile.name;
            ASSERT_TRUE (aside().existsAsFile()) << hostile.name;

            juce::MemoryBlock kept;
            ASSERT_TRUE (aside().loadFileAsData (kept));
            EXPECT_EQ (kept, hostile.bytes) << hostile.name;

            settings->setValue ("menuStyle", 2);
            EXPECT_TRUE (settings->saveIfNeeded()) << hostile.name;
        }

        // A fresh open shows that the save produced a file that the door itself accepts.
        EXPECT_EQ (openSettingsFileSafely (file(), options())->getIntValue ("menuStyle"), 2) << hostile.name;
        ASSERT_TRUE (file().deleteFile());
    }

    // Told once per file and run, however often it happens.
    EXPECT_EQ (problems.size(), 1) << problems.joinIntoString ("\n");
}

TEST_F (SettingsFileSafety, TheUserIsToldOnceWhereTheFileWasKept)
{
    writeText ("<PROPERTIES><?x?>a</PROPERTIES>");
    openSettingsFileSafely (file(), options());
    // Different content from the first time, so that the copy kept at the end can be told apart.
    writeText ("<<< again");
    openSettingsFileSafely (file(), options());

    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains (aside().getFullPathName())) << problems[0];

    // The newest unreadable file is the one kept.
    EXPECT_EQ (aside().loadFileAsString(), "<<< again");
}

TEST_F (SettingsFileSafety, PipesFoldersAndLinksOutOfTheFolderAreNeverFollowed)
{
    const auto outside = tempHome.home().getChildFile ("elsewhere.settings");
    ASSERT_TRUE (outside.replaceWithText (goodFile));
    const auto outsideBefore = outside.loadFileAsString();

    struct Row
    {
        const char* name;
        // Called inside the loop, because the rows share one path and the object of one row must
        // be gone before the next is made.
        std::function<bool()> make;
    };
    const Row rows[] = {
        { "pipe", [this] { return ::mkfifo (file().getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "folder", [this] { return file().createDirectory().wasOk() && file().getChildFile ("inside").create().wasOk(); } },
        { "link out of the folder", [&] { return outside.createSymbolicLink (file(), true); } },
        { "link to a device", [this] { return juce::File ("/dev/zero").createSymbolicLink (file(), true); } },
        { "dangling link", [this] { return folder().getChildFile ("gone").createSymbolicLink (file(), true); } },
    };

    for (const auto& row : rows)
    {
        ASSERT_TRUE (row.make()) << row.name;
        {
            const auto settings = openSettingsFileSafely (file(), options());
            EXPECT_EQ (settings->getAllProperties().size(), 0) << row.name;
            // exists() follows links and is false for a dangling one, so the link itself is looked
            // for first.
            EXPECT_TRUE (isSymbolicLinkAt (aside()) || aside().exists()) << row.name;
            settings->setValue ("menuStyle", 2);
            // The save must create a file of its own at the path. Had the link still been there,
            // it would have gone through to the target.
            EXPECT_TRUE (settings->saveIfNeeded()) << row.name;
        }

        EXPECT_TRUE (file().existsAsFile()) << row.name;
        // existsAsFile above would also accept a link to a file; the unchanged target shows that
        // nothing was written through it.
        EXPECT_EQ (outside.loadFileAsString(), outsideBefore) << row.name;
        ASSERT_TRUE (file().deleteFile());
    }

    // A link to a file in the same folder is followed.
    const auto real = folder().getChildFile ("real.settings");
    ASSERT_TRUE (real.replaceWithText (goodFile));
    ASSERT_TRUE (real.createSymbolicLink (file(), true));
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("menuStyle"), "1");
}

TEST_F (SettingsFileSafety, IllFormedBytesAreReadAsReplacementCharactersAndTheFileRewritten)
{
    const char bytes[] = "<PROPERTIES><VALUE name=\"name\" val=\"Mic \xF4\x90\x80\x80\"/><VALUE name=\"b\" val=\"&#xD800;\"/></PROPERTIES>";
    writeBytes (bytes, sizeof (bytes) - 1);

    const auto expected = juce::String::fromUTF8 ("Mic \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    juce::String first;
    {
        const auto settings = openSettingsFileSafely (file(), options());
        first = settings->getValue ("name");
        EXPECT_EQ (first, expected);
        EXPECT_EQ (settings->getValue ("b"), juce::String::fromUTF8 ("\xEF\xBF\xBD"));
        // The destructor of PropertiesFile saves this change when the scope ends, which gives the
        // second open a saved file to read.
        settings->setValue ("other", 1);
    }

    // Saved and read again: the same text.
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("name"), first);
    EXPECT_FALSE (aside().exists());
    EXPECT_TRUE (problems.isEmpty());
}

TEST_F (SettingsFileSafety, CarriageReturnsInValuesComeBackAfterARewriteAndASave)
{
    // A byte that is not UTF-8 makes the door rewrite the file from what it read; the
    // CR in the XML value's text must not become a line feed there.
    const char bytes[] = "<PROPERTIES><VALUE name=\"bad\" val=\"\xFF\"/>"
                         "<VALUE name=\"names\"><NAMES port=\"a\">Mic&#13;Desk</NAMES></VALUE></PROPERTIES>";
    writeBytes (bytes, sizeof (bytes) - 1);

    // The file holds the CR as the reference &#13;, so what is expected here is the character
    // itself.
    const juce::String names ("<NAMES port=\"a\">Mic\rDesk</NAMES>");
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("names"), names);
    EXPECT_FALSE (file().loadFileAsString().containsChar ('\r'));
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("names"), names);

    // The rewrite reaches the disk through the file writer, as the program's own saves
    // do; the framework's save below writes past it, so it comes after it.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // XML takes a raw CR for a line end and reads it as a line feed, so the CR can survive a
    // reload just as a character reference, and no raw one may stand in the file.
    EXPECT_FALSE (file().loadFileAsString().containsChar ('\r'));

    // A text value saved by the framework keeps its CR too.
    {
        const auto settings = openSettingsFileSafely (file(), options());
        // One CR stands before a line feed and one at the very end: written raw, the value would
        // come back as "Port\nOne\n".
        settings->setValue ("midiPort", "Port\r\nOne\r");
        EXPECT_TRUE (settings->saveIfNeeded());
    }

    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("midiPort"), "Port\r\nOne\r");
    EXPECT_FALSE (aside().exists());
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
}

TEST_F (SettingsFileSafety, AnXmlValueWithTextBeforeAnElementReadsAsItsTextInsteadOfCrashing)
{
    // The framework hands XML values back through its single-line writer, which printed
    // a null pointer for these: the program died at every start.
    const juce::String nested ("<x>t<y><z/></y></x>");
    const juce::String wide ("<x>t<y a=\"0123456789012345678901234567890123456789\" b=\"0123456789012345678901234567890123456789\"/></x>");
    // The third value is an ordinary one, to show that the other two do not change how its
    // neighbours are read.
    writeText ("<PROPERTIES><VALUE name=\"nested\">" + nested + "</VALUE><VALUE name=\"wide\">" + wide
               + "</VALUE><VALUE name=\"device\"><DEVICESETUP deviceType=\"JACK\"/></VALUE></PROPERTIES>");

    // The first run reads the file written above, the second the one that the framework saved at
    // the end of the first.
    for (int run = 0; run < 2; ++run)   // and again after the framework saved them as XML
    {
        const auto settings = openSettingsFileSafely (file(), options());
        EXPECT_EQ (settings->getValue ("nested"), nested) << run;
        EXPECT_EQ (settings->getValue ("wide"), wide) << run;
        EXPECT_EQ (settings->getValue ("device"), "<DEVICESETUP deviceType=\"JACK\"/>") << run;
        // The number differs between the runs, so there is a change to save in both; setting an
        // equal value would leave nothing to write.
        settings->setValue ("run", run);
        EXPECT_TRUE (settings->saveIfNeeded());
    }

    EXPECT_FALSE (aside().exists());
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
}

TEST_F (SettingsFileSafety, TooManyValuesAreRefused)
{
    juce::MemoryOutputStream text;
    text << "<PROPERTIES>";
    // The names differ and the form is correct, so it is the sheer number of values that sets this
    // file apart.
    for (int i = 0; i < 100000; ++i)
        text << "<VALUE name=\"k" << i << "\" val=\"v\"/>";
    text << "</PROPERTIES>";
    writeText (text.toString());

    // The file is refused as a whole, not cut down to the values that would fit.
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getAllProperties().size(), 0);
    EXPECT_TRUE (aside().existsAsFile());
}

/** While it lives, this process has no file descriptor left: every open fails with
    "too many open files". */
class DescriptorsUsedUp
{
public:
    // Lowers the limit to at most 256 so that using up the descriptors stays quick, then takes
    // them until the system gives no more.
    DescriptorsUsedUp()
    {
        ::getrlimit (RLIMIT_NOFILE, &saved);
        auto low = saved;
        // Just the soft limit changes; the hard one stays, so the destructor is allowed to raise
        // the soft one back to its old value.
        low.rlim_cur = std::min<rlim_t> (saved.rlim_cur, 256);
        ::setrlimit (RLIMIT_NOFILE, &low);

        // The first descriptor comes from open, the rest are duplicates of the one before. When
        // none is left fcntl returns -1, which ends the loop.
        for (int d = ::open ("/dev/null", O_RDONLY | O_CLOEXEC); d >= 0; d = ::fcntl (d, F_DUPFD_CLOEXEC, 0))
            held.push_back (d);
    }

    // Gives the descriptors back before the limit is restored; after that, files can be opened
    // again.
    ~DescriptorsUsedUp()
    {
        for (const int d : held)
            ::close (d);

        ::setrlimit (RLIMIT_NOFILE, &saved);
    }

private:
    // The limits as they were before, needed by the destructor.
    rlimit saved {};
    // Owned here: these descriptors stay open until the destructor closes them.
    std::vector<int> held;
};

TEST_F (SettingsFileSafety, AFileTheSystemCannotOpenJustNowIsLeftAsItWasAndNothingIsSavedOverIt)
{
    writeText (goodFile);
    const auto before = file().loadFileAsString();
    std::unique_ptr<juce::PropertiesFile> settings;

    {
        // Lives just for this one open, since the checks below read files and need descriptors
        // themselves.
        const DescriptorsUsedUp none;
        settings = openSettingsFileSafely (file(), options());
    }

    // This run goes on with defaults, told once; the file is neither moved nor replaced.
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    settings->setValue ("menuStyle", 2);
    settings->saveIfNeeded();
    // Destroying the PropertiesFile makes it try to save once more, so the file has to survive
    // both the call above and this.
    settings.reset();
    EXPECT_EQ (file().loadFileAsString(), before);
    EXPECT_FALSE (aside().exists());
    ASSERT_EQ (problems.size(), 1);
    // The message names the file at its own path, as there is no copy aside to point to.
    EXPECT_TRUE (problems[0].contains (file().getFullPathName())) << problems[0];

    // The next run reads it.
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("menuStyle"), "1");
}

// Several values of different kinds, so that a partial loss shows in the count as well as by name.
const char* const sixValues = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                              "  <VALUE name=\"menuStyle\" val=\"1\"/>\n"
                              "  <VALUE name=\"lastPreset\" val=\"&lt;Init&gt;\"/>\n"
                              "  <VALUE name=\"audioDeviceState\">\n    <DEVICESETUP deviceType=\"JACK\"/>\n  </VALUE>\n"
                              "  <VALUE name=\"recentFiles\" val=\"/home/a/Show.ondquen\"/>\n"
                              "  <VALUE name=\"stripWidth\" val=\"2\"/>\n"
                              "  <VALUE name=\"helpLang\" val=\"1\"/>\n"
                              "</PROPERTIES>\n";

// The row goes into each message because this runs for twelve combinations of open and error, and
// the values alone would not tell which one failed.
void expectTheSixValues (juce::PropertiesFile& settings, const juce::String& row)
{
    EXPECT_EQ (settings.getAllProperties().size(), 6) << row;
    EXPECT_EQ (settings.getValue ("menuStyle"), "1") << row;
    EXPECT_EQ (settings.getValue ("lastPreset"), "<Init>") << row;
    // Stored as a child element, the value comes back as its text on one line, without a header.
    EXPECT_EQ (settings.getValue ("audioDeviceState"), "<DEVICESETUP deviceType=\"JACK\"/>") << row;
    EXPECT_EQ (settings.getValue ("recentFiles"), "/home/a/Show.ondquen") << row;
    EXPECT_EQ (settings.getValue ("stripWidth"), "2") << row;
    EXPECT_EQ (settings.getValue ("helpLang"), "1") << row;
}

// The door reads the file, and the framework reads it again as it opens it (three opens:
// its binary form, its root, the whole). One of these opens failing once, whichever it
// is, neither empties this run's settings nor lets its next save replace the file's.
TEST_F (SettingsFileSafety, AnOpenThatFailsOnceWhereverItComesKeepsEveryValueInTheFile)
{
    // The number of opens let through before the one that fails: 0 hits the door's own reading, 1
    // to 3 the framework's three opens.
    for (const int opensFirst : { 0, 1, 2, 3 })
    {
        for (const int error : { EIO, EMFILE, EAGAIN })
        {
            const auto row = "open " + juce::String (opensFirst + 1) + " failing with " + juce::String (std::strerror (error));
            writeText (sixValues);
            // Starts the row without messages, so that the check for none speaks of this row.
            problems.clear();
            std::unique_ptr<juce::PropertiesFile> settings;

            {
                // Ends with the scope, so the save and the second open below run without a
                // failure.
                const test::FailingOpens once (file(), error, opensFirst, 1);
                settings = openSettingsFileSafely (file(), options());
                // Guards the test itself: if opening took fewer opens than assumed, the failure
                // would not have happened and the row would prove nothing.
                EXPECT_EQ (once.failed(), 1) << row << ": there is such an open";
            }

            expectTheSixValues (*settings, row);
            // Settings marked as changed straight after opening would be written over the file by
            // the next save.
            EXPECT_FALSE (settings->needsToBeSaved()) << row;
            EXPECT_TRUE (problems.isEmpty()) << row << ": " << problems.joinIntoString ("\n");

            // A change saved: the file holds it beside the six.
            settings->setValue ("padWinScale", 1.5);
            EXPECT_TRUE (settings->saveIfNeeded()) << row;
            // Closes the first object before a second one opens the same file.
            settings.reset();
            const auto again = openSettingsFileSafely (file(), options());
            // The six from the file and padWinScale.
            EXPECT_EQ (again->getAllProperties().size(), 7) << row;
            EXPECT_EQ (again->getValue ("padWinScale"), "1.5") << row;
            EXPECT_EQ (again->getValue ("recentFiles"), "/home/a/Show.ondquen") << row;
        }
    }
}

TEST_F (SettingsFileSafety, ASaveOnItsWayToASlowDiskIsReadWithoutWaitingAndARewriteIsWrittenThere)
{
    // Every sync of the program's writes takes 800 ms: the writer's thread waits for them,
    // the reader never does.
    setExtraDiskSyncDelay (800);
    // Resets the delay when the test ends, also when a failed ASSERT returns early; it is shared
    // by the whole process and would slow the tests that follow.
    const struct Restore
    {
        ~Restore() { setExtraDiskSyncDelay (0); }
    } restore;

    writeText (goodFile);
    // The file starts with menuStyle 1 and the save on its way carries 2, so reading 2 right after
    // shows that the door takes the pending text.
    DurableWriter::shared().replaceText (file(), juce::String (goodFile).replace ("val=\"1\"", "val=\"2\""));

    auto startedAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("menuStyle"), "2");
    // Half of one 800 ms sync: a read that waited for even a single sync would go over it.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - startedAt, 400.0) << "the read waited for the disk";
    // The pending save has to be finished before the next file is put there directly, or it could
    // land on top of it.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());

    // A file the door must rewrite opens at once too, with what the door read.
    const char bytes[] = "<PROPERTIES><VALUE name=\"name\" val=\"Mic \xFF\"/></PROPERTIES>";
    writeBytes (bytes, sizeof (bytes) - 1);
    startedAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("name"), juce::String::fromUTF8 ("Mic \xEF\xBF\xBD"));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - startedAt, 400.0) << "the rewrite waited for the disk";
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    juce::MemoryBlock onDisk;
    // Reads the raw bytes, as loading the file as a string could hide an ill-formed one.
    ASSERT_TRUE (file().loadFileAsData (onDisk));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (onDisk.getData()), (int) onDisk.getSize()))
        << "the ill-formed byte is still in the file";
    EXPECT_EQ (openSettingsFileSafely (file(), options())->getValue ("name"), juce::String::fromUTF8 ("Mic \xEF\xBF\xBD"));
    EXPECT_FALSE (aside().exists());
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
}

TEST_F (SettingsFileSafety, AFileThatCannotBeSavedSaysSoOnce)
{
    // A file where the settings folder should be: nothing can be saved inside it.
    const auto blocked = tempHome.home().getChildFile ("blocked").getChildFile ("Test.settings");
    // The parent path is now a regular file, so the settings folder cannot be created.
    ASSERT_TRUE (blocked.getParentDirectory().replaceWithText ("in the way"));

    // Three separate objects for the same path, each reporting its failed save, still give a
    // single message.
    for (int i = 0; i < 3; ++i)
    {
        const auto settings = openSettingsFileSafely (blocked, options());
        settings->setValue ("menuStyle", i);
        EXPECT_FALSE (settings->saveIfNeeded());
        reportUnsavedSettings (*settings);
    }

    ASSERT_EQ (problems.size(), 1);
    EXPECT_EQ (problems[0], "The settings could not be saved:\n" + blocked.getFullPathName() + "\nA file stands where the folder should be.");
}

TEST_F (SettingsFileSafety, ASaveThatFailsOnTheDiskSaysWhyOnceAndLeavesTheSettingsUnsavedUntilOneSucceeds)
{
    test::SmallFileSystem disk (folder().getChildFile ("stick"), 64);
    // Mounting may not be possible where the tests run; then the test is skipped with the reason.
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();

    // The folder and the file are there: only the writer's own write can fail.
    const auto onStick = disk.folder().getChildFile ("Test.settings");
    const auto settings = openSettingsFileSafely (onStick, options());
    settings->setValue ("menuStyle", 1);
    // A first save while there is room, so that the file exists and later failures can come from
    // the full disk alone.
    ASSERT_TRUE (saveSettingsIfNeeded (*settings));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    ASSERT_TRUE (onStick.existsAsFile());
    ASSERT_TRUE (disk.fill());

    // Ends with 4, the value that the last check looks for in the file.
    for (int i = 2; i < 5; ++i)
    {
        settings->setValue ("menuStyle", i);
        // True says that the text was handed over; whether it reached the disk is known after the
        // message loop has run.
        EXPECT_TRUE (saveSettingsIfNeeded (*settings)) << "handed to the writer";
        ASSERT_TRUE (test::runMessageLoopUntilWritten());
        // The failure has to mark the settings as changed again, or saveSettingsIfNeeded would
        // have nothing to do once there is room.
        EXPECT_TRUE (settings->needsToBeSaved()) << i << ": a failed save left the settings marked saved";
    }
    ASSERT_EQ (problems.size(), 1) << problems.joinIntoString ("\n");
    EXPECT_EQ (problems[0], "The settings could not be saved:\n" + onStick.getFullPathName() + "\nThere is no space left on the disk.");

    // Room again: the next save writes what was left unsaved.
    ASSERT_TRUE (disk.folder().getChildFile ("filler").deleteFile());
    // No value is set here: the 4 of the last failed round is still pending, and this save writes
    // it.
    EXPECT_TRUE (saveSettingsIfNeeded (*settings));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_FALSE (settings->needsToBeSaved());
    EXPECT_TRUE (onStick.loadFileAsString().contains ("val=\"4\"")) << onStick.loadFileAsString();
}

TEST_F (SettingsFileSafety, AMachineWideFileIsIgnoredButNeverMoved)
{
    writeText ("<PROPERTIES><?x?>a</PROPERTIES>");
    auto o = options();
    // Keeps the returned object from writing the file, which is compared with its first content
    // below.
    o.doNotSave = true;

    // With machineWide the door still gives empty settings and tells the user, but leaves the
    // unreadable file in its place.
    const auto settings = openSettingsFileSafely (file(), o, SettingsFileKind::machineWide);
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    EXPECT_EQ (file().loadFileAsString(), "<PROPERTIES><?x?>a</PROPERTIES>");
    EXPECT_FALSE (aside().exists());
    EXPECT_EQ (problems.size(), 1);
}

TEST_F (SettingsFileSafety, TheApplicationSettingsFileOpensThroughTheDoor)
{
    // openSettingsFile takes no path and finds its file through dataFolders, so the bad content
    // has to be put there and not at the fixture's file().
    ASSERT_TRUE (dataFolders().settingsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (dataFolders().settingsFile.replaceWithText ("<PROPERTIES><?x?>a</PROPERTIES>"));

    const auto settings = openSettingsFile();
    EXPECT_EQ (settings->getFile(), dataFolders().settingsFile);
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    // aside() belongs to the fixture's own file, so the copy is looked for beside the
    // application's.
    EXPECT_TRUE (dataFolders().settingsFile.getSiblingFile ("Ondrel Quen.settings.unreadable").existsAsFile());
    EXPECT_EQ (problems.size(), 1);
}
} // namespace
