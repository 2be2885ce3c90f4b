/*
 * Checks that moving a file to the recycle bin puts it under files/ in the home's trash and writes
 * a matching .trashinfo record under info/. The tests create documents in the temporary home, move
 * them, then read both folders back. They also cover names already taken, moves that must fail
 * without touching the source, and the exact text of a record.
 */
#include "TempHome.h"
#include "platform/RecycleBin.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
class RecycleBin : public TempHomeTest
{
protected:
    // Lies inside the temporary home, so the tests do not touch the user's own trash.
    juce::File trash() const { return tempHome.home().getChildFile (".local/share/Trash"); }
    juce::File make (const juce::String& name, const juce::String& text)
    {
        auto f = tempHome.home().getChildFile ("docs").getChildFile (name);
        f.getParentDirectory().createDirectory();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a File.
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }
};

TEST_F (RecycleBin, AFileGoesToTheTrashWithItsRecordAndAFreeName)
{
    const auto first = make ("Warm.plist", "one");
    ASSERT_TRUE (moveToRecycleBin (first));
    EXPECT_FALSE (first.exists());
    EXPECT_EQ (trash().getChildFile ("files/Warm.plist").loadFileAsString(), "one");

    const auto info = trash().getChildFile ("info/Warm.plist.trashinfo").loadFileAsString();
    const auto lines = juce::StringArray::fromLines (info);
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_EQ (lines[1], "Path=" + first.getFullPathName());
    ASSERT_TRUE (lines[2].startsWith ("DeletionDate="));
    const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);
    // Ten characters of date, the "T" and eight of time make 19.
    EXPECT_EQ (date.length(), 19);
    EXPECT_TRUE (date.matchesWildcard ("????" "-??" "-??T??:??:??", false)) << date;

    // The same name again takes the next free one; the first stays as it was.
    ASSERT_TRUE (moveToRecycleBin (make ("Warm.plist", "two")));
    // The number goes before the extension, so the file keeps its type, and the record takes the
    // same new name.
    EXPECT_EQ (trash().getChildFile ("files/Warm.2.plist").loadFileAsString(), "two");
    EXPECT_TRUE (trash().getChildFile ("info/Warm.2.plist.trashinfo").existsAsFile());
    EXPECT_EQ (trash().getChildFile ("files/Warm.plist").loadFileAsString(), "one");

    // A name taken in files/ without its record is skipped too.
    trash().getChildFile ("files/Cold.plist").replaceWithText ("stray");
    ASSERT_TRUE (moveToRecycleBin (make ("Cold.plist", "cold")));
    EXPECT_EQ (trash().getChildFile ("files/Cold.plist").loadFileAsString(), "stray");
    EXPECT_EQ (trash().getChildFile ("files/Cold.2.plist").loadFileAsString(), "cold");
    // The stray file must not gain a record, since that would give it the path and date of another
    // file.
    EXPECT_FALSE (trash().getChildFile ("info/Cold.plist.trashinfo").exists());
}

TEST_F (RecycleBin, WhatCannotGoThereStaysWhereItWas)
{
    EXPECT_FALSE (moveToRecycleBin (tempHome.home().getChildFile ("missing.plist")));

    const auto folder = tempHome.home().getChildFile ("a folder");
    folder.createDirectory();
    // Only files are taken; a folder is refused and left in place.
    EXPECT_FALSE (moveToRecycleBin (folder));
    EXPECT_TRUE (folder.isDirectory());

    // A trash that cannot be made: a file where its folder would be.
    trash().getParentDirectory().createDirectory();
    trash().replaceWithText ("in the way");
    const auto kept = make ("Kept.plist", "x");
    // With no trash to move into, the call must fail and keep the file rather than delete it.
    EXPECT_FALSE (moveToRecycleBin (kept));
    EXPECT_TRUE (kept.existsAsFile());
}

TEST (RecycleBinInfo, ThePathIsPercentEncoded)
{
    // The two UTF-8 bytes c3 af become %C3%AF, the space %20, the percent sign %25 and the hash
    // %23, while the slashes stay. juce::Time counts months from 0, so the 11 comes out as 12.
    const auto text = trashInfoText (juce::File (juce::CharPointer_UTF8 ("/home/u/Ma\xc3\xafs 100%/a#b.plist")),
                                     juce::Time (2026, 11, 17, 9, 5, 7));
    EXPECT_EQ (text, "[Trash Info]\nPath=/home/u/Ma%C3%AFs%20100%25/a%23b.plist\nDeletionDate=2026-12-17T09:05:07\n");
}

} // namespace
} // namespace ondrel::test
