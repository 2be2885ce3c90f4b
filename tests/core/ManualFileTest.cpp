/*
 * Checks how the bytes of the manual are placed as a file in a private folder. The fixture works
 * inside a temporary home, and its place() passes the bytes to placeManualFile, whose result
 * carries the file, whether it was written, and an error text. The tests cover the first write and
 * the reuse of an equal file, the replacement of a differing one, symbolic links, missing data,
 * and the choice of the folder through XDG_RUNTIME_DIR.
 */
#include "core/ManualFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ondrel;

class ManualFileTest : public test::TempHomeTest
{
protected:
    juce::File folder() const { return tempHome.home().getChildFile ("private"); }
    juce::File target() const { return folder().getChildFile ("Ondrel-Manual-en.pdf"); }

    ManualPlacement place (const juce::String& bytes) const
    {
        // The size is in UTF-8 bytes without the terminator; length() would count characters,
        // which is fewer once the text leaves ASCII.
        return placeManualFile (folder(), "Ondrel-Manual-en.pdf", bytes.toRawUTF8(), (size_t) bytes.getNumBytesAsUTF8());
    }

    static juce::String pdf() { return "%PDF-1.4 manual body"; }
};

TEST_F (ManualFileTest, WritesOnceIntoAPrivateFolderAndReusesAnEqualFile)
{
    const auto first = place (pdf());
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    EXPECT_TRUE (first.written);
    EXPECT_EQ (first.file, target());
    EXPECT_EQ (target().loadFileAsString(), pdf());

    struct stat info {};
    ASSERT_EQ (::stat (folder().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits from st_mode. 0700 leaves access to the owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto second = place (pdf());
    EXPECT_TRUE (second.error.isEmpty());
    EXPECT_FALSE (second.written);
    EXPECT_EQ (second.file, target());

    // No hidden file is left behind.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F (ManualFileTest, ReplacesAFileThatDiffersEvenAtTheSameSize)
{
    ASSERT_TRUE (folder().createDirectory());
    auto forged = pdf();
    // Gives "%PDF-1.4 Manual body", 20 bytes like the original, so comparing sizes alone would
    // take it for the right file.
    forged = forged.replaceCharacter ('m', 'M');
    ASSERT_EQ (forged.length(), pdf().length());

    // Same size but different content, a file cut to its first 5 bytes, and the full content with
    // more behind it.
    for (const auto& old : { forged, pdf().substring (0, 5), pdf() + "trailing" })
    {
        ASSERT_TRUE (target().replaceWithText (old));
        const auto placed = place (pdf());
        EXPECT_TRUE (placed.written) << old;
        EXPECT_EQ (target().loadFileAsString(), pdf()) << old;
    }
}

TEST_F (ManualFileTest, RefusesLinksAtTheNameAndAsTheFolder)
{
    const auto elsewhere = tempHome.home().getChildFile ("elsewhere.pdf");
    ASSERT_TRUE (elsewhere.replaceWithText ("someone else's"));
    ASSERT_TRUE (folder().createDirectory());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), target().getFullPathName().toRawUTF8()), 0);

    const auto placed = place (pdf());
    EXPECT_EQ (placed.file, juce::File());
    EXPECT_TRUE (placed.error.contains ("link"));
    // A write that followed the link would have replaced this text.
    EXPECT_EQ (elsewhere.loadFileAsString(), "someone else's");

    const auto linkedFolder = tempHome.home().getChildFile ("linked");
    ASSERT_EQ (::symlink (folder().getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    // This name is still free inside the folder, so the link standing in for the folder is the one
    // thing left to refuse.
    const auto viaLink = placeManualFile (linkedFolder, "Ondrel-Manual-id.pdf", "x", 1);
    EXPECT_EQ (viaLink.file, juce::File());
    EXPECT_FALSE (folder().getChildFile ("Ondrel-Manual-id.pdf").exists());
}

TEST_F (ManualFileTest, MissingDataIsAnErrorAndNamesFollowTheLanguage)
{
    EXPECT_TRUE (placeManualFile (folder(), "x.pdf", nullptr, 0).error.isNotEmpty());
    EXPECT_EQ (manualFileName (0), "Ondrel-Manual-en.pdf");
    EXPECT_EQ (manualFileName (1), "Ondrel-Manual-id.pdf");
    EXPECT_EQ (manualFileName (7), "Ondrel-Manual-en.pdf");
}

TEST_F (ManualFileTest, TheFolderIsUnderTheRuntimeFolderElseTheProgramData)
{
    ::setenv ("XDG_RUNTIME_DIR", tempHome.runtimeDir().getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (privateManualFolder(), tempHome.runtimeDir().getChildFile ("OndrelQuen"));

    ::unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_TRUE (privateManualFolder().isAChildOf (tempHome.home()));
    EXPECT_EQ (privateManualFolder().getFileName(), "Manual");
}

} // namespace
