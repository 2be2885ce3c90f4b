/*
 * Runs installDefaults() and checks what it leaves on disk: effect presets, channel presets, a
 * project, a log and a marker. State passes from one call to the next through those files and the
 * global firstRunDocument(), so a test plays a later start by calling installDefaults() again,
 * often after clearing that reference or deleting the log to see whether the call sets them anew.
 * Without a marker file the call is a first installation; with the marker but no channel presets
 * it is a healing run; with both it writes no log. Effect presets are decided folder by folder,
 * whatever the marker says.
 */
#include "app/DefaultContent.h"
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"

#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class DefaultContent : public test::TempHomeTest
{
protected:
    // The reference outlives a test, so it is cleared on both sides: a path left by an earlier
    // test would hide an installation that set nothing.
    void SetUp() override { firstRunDocument() = juce::File(); }
    void TearDown() override { firstRunDocument() = juce::File(); }

    juce::File documents() const { return documentsFolder(); }
    juce::File presets() const { return documents().getChildFile ("Presets"); }
    juce::File effectPresets() const { return documents().getChildFile ("Plug-In Presets"); }
    juce::File project() const { return documents().getChildFile ("My Preset.ondquen"); }
    juce::File log() const { return programDataFolder().getChildFile ("defaults_install_log.txt"); }
    juce::File marker() const { return programDataFolder().getChildFile ("defaults_installed"); }

    // The log is compared as a whole, so the order of the lines, the CR LF ends and the last line
    // end all count. The folder line is fixed at "yes"; a test in which the folder can't exist has
    // to spell out its own text.
    juce::String expectedLog (int count, bool healing) const
    {
        return "Music folder: " + documents().getFullPathName() + "\r\n"
             + "Presets folder exists: yes\r\n"
             + "Presets now in the folder: " + juce::String (count) + "\r\n"
             + "Healing run: " + (healing ? "yes" : "no") + "\r\n";
    }

    // Looks only at files directly in `root`, so it takes the folder of one effect, not the folder
    // that holds them all.
    static int countEffectPresets (const juce::File& root)
    {
        return root.getNumberOfChildFiles (juce::File::findFiles, "*.ondrelfxpreset");
    }
};

TEST_F (DefaultContent, FirstInstallationWritesEverythingWithItsLogAndMarker)
{
    installDefaults();

    EXPECT_EQ (effectPresets().getNumberOfChildFiles (juce::File::findDirectories), 14);
    int effectPresetCount = 0;
    for (const auto& folder : effectPresets().findChildFiles (juce::File::findDirectories, false))
        effectPresetCount += countEffectPresets (folder);
    EXPECT_EQ (effectPresetCount, 26);
    EXPECT_TRUE (effectPresets().getChildFile ("FX Chain").getChildFile ("Radio Voice.ondrelfxpreset").existsAsFile());
    // The effect's name becomes the folder and the rest the file: the resource "FX_Ducking__Text
    // To Speech.ondrelfxpreset" ends up as "Ducking/Text To Speech.ondrelfxpreset".
    EXPECT_TRUE (effectPresets().getChildFile ("Ducking").getChildFile ("Text To Speech.ondrelfxpreset").existsAsFile());

    EXPECT_EQ (countPlistFiles (presets()), 15);
    EXPECT_TRUE (presets().getChildFile ("14 - Delay.plist").existsAsFile());
    EXPECT_TRUE (presets().getChildFile ("Stream-2.plist").existsAsFile());
    EXPECT_TRUE (project().existsAsFile());
    EXPECT_EQ (firstRunDocument(), project());

    EXPECT_EQ (log().loadFileAsString(), expectedLog (15, false));
    EXPECT_EQ (marker().loadFileAsString(), "1");
}

TEST_F (DefaultContent, SecondStartInstallsNothingButKeepsTheFirstRunDocument)
{
    installDefaults();
    // Marker and presets stay in place. With the old log gone, a log found after the second call
    // could only come from that call.
    log().deleteFile();
    firstRunDocument() = juce::File();

    installDefaults();

    EXPECT_FALSE (log().exists());
    EXPECT_EQ (firstRunDocument(), project());
}

TEST_F (DefaultContent, HealingRunBringsThePresetsBackAndLeavesAChangedProjectAlone)
{
    installDefaults();
    // Only the channel presets go. The marker stays, and that pair of conditions makes the next
    // call a healing run.
    for (const auto& file : presets().findChildFiles (juce::File::findFiles, false, "*.plist"))
        ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (project().replaceWithText ("changed by the user"));
    firstRunDocument() = juce::File();

    installDefaults();

    EXPECT_EQ (countPlistFiles (presets()), 15);
    EXPECT_EQ (project().loadFileAsString(), "changed by the user");
    EXPECT_EQ (firstRunDocument(), project()); // set by the look-up before the installation
    // The count is 15 again although the folder was empty when the call began, so the log reports
    // the state after the presets were written.
    EXPECT_EQ (log().loadFileAsString(), expectedLog (15, true));
}

TEST_F (DefaultContent, HealingRunWithoutAProjectWritesItAndMakesItTheFirstRunDocument)
{
    installDefaults();
    for (const auto& file : presets().findChildFiles (juce::File::findFiles, false, "*.plist"))
        file.deleteFile();
    // With no project on disk a look-up before the installation has nothing to find, so the
    // reference checked below has to come from writing the project.
    project().deleteFile();
    firstRunDocument() = juce::File();

    installDefaults();

    EXPECT_TRUE (project().existsAsFile());
    EXPECT_EQ (firstRunDocument(), project());
}

TEST_F (DefaultContent, DeletedFactoryPresetInAnExistingEffectFolderStaysDeleted)
{
    installDefaults();
    const auto compressor = effectPresets().getChildFile ("Compressor");
    ASSERT_TRUE (compressor.getChildFile ("Chat.ondrelfxpreset").deleteFile());

    // Marker and channel presets are both present here, so this call shows that effect presets are
    // handled even when nothing else is installed. Compressor has three factory presets, which
    // leaves two after the deletion.
    installDefaults();
    EXPECT_FALSE (compressor.getChildFile ("Chat.ondrelfxpreset").exists());
    EXPECT_EQ (countEffectPresets (compressor), 2);

    // Deleting the whole folder brings all of that effect's presets back.
    ASSERT_TRUE (compressor.deleteRecursively());
    installDefaults();
    EXPECT_EQ (countEffectPresets (compressor), 3);
}

TEST_F (DefaultContent, AnEmptyEffectFolderGetsNoFactoryPresets)
{
    // The existence of the folder decides, not its contents: an empty one is taken as emptied by
    // the user. Reverb, which has no folder yet, still gets its three.
    ASSERT_TRUE (effectPresets().getChildFile ("Limiter").createDirectory());
    installEffectPresets();
    EXPECT_EQ (countEffectPresets (effectPresets().getChildFile ("Limiter")), 0);
    EXPECT_EQ (countEffectPresets (effectPresets().getChildFile ("Reverb")), 3);
}

TEST_F (DefaultContent, ChannelPresetChangedByTheUserIsNeverOverwritten)
{
    ASSERT_TRUE (presets().createDirectory());
    // "Vocal.plist" is also the name of a factory preset, so the total stays 15: this file and the
    // 14 others.
    ASSERT_TRUE (presets().getChildFile ("Vocal.plist").replaceWithText ("mine"));

    installDefaults();

    EXPECT_EQ (presets().getChildFile ("Vocal.plist").loadFileAsString(), "mine");
    EXPECT_EQ (countPlistFiles (presets()), 15);
}

TEST_F (DefaultContent, OldPresetFoldersAreCopiedWithoutOverwriting)
{
    const auto oldChannel = programDataFolder().getChildFile ("ChannelPresets");
    const auto oldInstrument = programDataFolder().getChildFile ("InstrumentPresets");
    ASSERT_TRUE (oldChannel.createDirectory());
    ASSERT_TRUE (oldInstrument.createDirectory());
    ASSERT_TRUE (oldChannel.getChildFile ("Old Mic.plist").replaceWithText ("old mic"));
    // This name clashes with a factory preset, while "Old Mic.plist" does not and "notes.txt" has
    // the wrong extension.
    ASSERT_TRUE (oldChannel.getChildFile ("Vocal.plist").replaceWithText ("old vocal"));
    ASSERT_TRUE (oldChannel.getChildFile ("notes.txt").replaceWithText ("not a preset"));
    ASSERT_TRUE (oldInstrument.getChildFile ("Piano.plist").replaceWithText ("piano"));

    installDefaults();

    EXPECT_EQ (presets().getChildFile ("Old Mic.plist").loadFileAsString(), "old mic");
    EXPECT_EQ (presets().getChildFile ("Vocal.plist").loadFileAsString(), "old vocal"); // copied before the factory one
    EXPECT_FALSE (presets().getChildFile ("notes.txt").exists());
    EXPECT_EQ (documents().getChildFile ("InstrumentPresets").getChildFile ("Piano.plist").loadFileAsString(), "piano");
    // 15 factory names plus "Old Mic.plist"; the old "Vocal.plist" takes the place of the factory
    // one and adds nothing.
    EXPECT_EQ (countPlistFiles (presets()), 16);
}

TEST_F (DefaultContent, CopyMissingPlistsFromSomethingThatIsNotAFolderCreatesNothing)
{
    // The name ends in ".plist" so that only its not being a folder can keep it from being copied.
    const auto source = tempHome.home().getChildFile ("not-a-folder.plist");
    ASSERT_TRUE (source.replaceWithText ("x"));
    const auto destination = tempHome.home().getChildFile ("dest");

    copyMissingPlists (source, destination);
    copyMissingPlists (tempHome.home().getChildFile ("missing"), destination);

    EXPECT_FALSE (destination.exists());
}

TEST_F (DefaultContent, CountPlistFilesCountsOnlyPlistFilesDirectlyInAFolder)
{
    const auto folder = tempHome.home().getChildFile ("count");
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("a.plist").replaceWithText ("a"));
    ASSERT_TRUE (folder.getChildFile ("b.plist").replaceWithText ("b"));
    ASSERT_TRUE (folder.getChildFile ("c.txt").replaceWithText ("c"));
    ASSERT_TRUE (folder.getChildFile ("sub").getChildFile ("d.plist").replaceWithText ("d"));
    // A folder with a matching name must not be counted; of all the entries made here only a.plist
    // and b.plist are.
    ASSERT_TRUE (folder.getChildFile ("folder.plist").createDirectory());

    EXPECT_EQ (countPlistFiles (folder), 2);
    EXPECT_EQ (countPlistFiles (folder.getChildFile ("a.plist")), 0);
    EXPECT_EQ (countPlistFiles (folder.getChildFile ("missing")), 0);
}

TEST_F (DefaultContent, AMarkerFolderDoesNotCountAndTheInstallationRepeats)
{
    ASSERT_TRUE (marker().createDirectory());
    installDefaults();

    // "Healing run: no" shows that a folder of the marker's name is not taken for the marker.
    EXPECT_EQ (log().loadFileAsString(), expectedLog (15, false));
    EXPECT_TRUE (marker().isDirectory());
}
} // namespace

namespace
{
TEST_F (DefaultContent, WhenNoPresetCanBeWrittenTheLogSaysSoAndTheNextStartTriesAgain)
{
    // A file where the Presets folder belongs: nothing can be installed into it.
    ASSERT_TRUE (documents().createDirectory());
    ASSERT_TRUE (presets().replaceWithText ("in the way"));

    installDefaults();

    // Written out because expectedLog() can't say "NO" for the folder.
    const auto expected = "Music folder: " + documents().getFullPathName() + "\r\n"
                        + "Presets folder exists: NO\r\n"
                        + "Presets now in the folder: 0\r\n"
                        + "Healing run: no\r\n";
    EXPECT_EQ (log().loadFileAsString(), expected);
    // Withholding the marker is what makes the next start a first installation again.
    EXPECT_FALSE (marker().exists());
    EXPECT_TRUE (project().existsAsFile()); // the project does not depend on the presets

    // Without this the second comparison could be met by the log of the first call.
    log().deleteFile();
    installDefaults();
    EXPECT_EQ (log().loadFileAsString(), expected); // tried again, still not a healing run
}
} // namespace
