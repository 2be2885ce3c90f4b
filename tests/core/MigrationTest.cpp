/*
 * Checks how an earlier documents folder is taken over. migrateOldData sets the folder aside under
 * an OLD name, calls back to fill a fresh one and then brings the old files in: one with no
 * counterpart is copied, an equal one is counted, a differing one is kept beside the new file as
 * "(old)", and projects are merged scene by scene. The fixture's migrate() counts the callbacks in
 * installs and lets a test write what the fresh folder holds. A version marker ends the work, so
 * the next start does nothing. mergeProjectScenes is also called directly, on property list files.
 */
#include "VarBuilders.h"
#include "core/AppFolders.h"
#include "core/MarkerFiles.h"
#include "core/Migration.h"
#include "core/PropertyList.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace ondrel;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

namespace
{
using ondrel::test::dict;
// The level stands in for the mixer state: two scenes with the same name and different levels
// count as differing.
juce::var scene (const char* name, int level)
{
    return dict ({ { "name", name }, { "state", dict ({ { "level", level } }) } });
}

juce::var project (juce::Array<juce::var> scenes, int active, const char* pads = nullptr)
{
    // The title is neither a scene nor one of the values a merge takes over, so it shows that the
    // rest of the project survives.
    auto p = dict ({ { "scenes", scenes }, { "activeScene", active }, { "title", "keep me" } });
    if (pads != nullptr)
        p.getDynamicObject()->setProperty ("samplePads", pads);
    return p;
}

std::vector<juce::String> sceneNames (const juce::var& p)
{
    std::vector<juce::String> names;
    // getArray returns null when there is no scenes array, for example after a failed read, and
    // the list then stays empty.
    if (auto* scenes = p["scenes"].getArray())
        for (const auto& s : *scenes)
            names.push_back (s["name"].toString());
    return names;
}

class MigrationTest : public test::TempHomeTest
{
protected:
    juce::File docs() const { return documentsFolder(); }
    juce::File old() const { return docs().getSiblingFile ("Ondrel-Quen OLD"); }

    static void write (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        // ASSERT_TRUE returns from this helper only; the calling test runs on, marked as failed.
        ASSERT_TRUE (f.replaceWithText (text));
    }

    juce::StringArray importLog() const
    {
        juce::StringArray lines;
        lines.addLines (old().getChildFile ("ImportLog.txt").loadFileAsString());
        // Keeps the summary as the last entry, whatever the closing line break of the log adds.
        lines.removeEmptyStrings();
        return lines;
    }

    // The callback plays the part that installs the default files. It runs when the old folder is
    // already out of the way, so whatever fill writes into docs() is what the old files are then
    // compared with.
    MigrationResult migrate (std::function<void()> fill = {})
    {
        return migrateOldData (docs(), "1.1.3", [this, fill]
        {
            ++installs;
            if (fill)
                fill();
        });
    }

    // Stays 0 as long as migrateOldData finds nothing to take over.
    int installs = 0;
};
} // namespace

TEST (MigrationNames, TimeStampIsDayMonthYearAndTwelveHourClock)
{
    // juce::Time counts months from 0, so 2 is March and 11 is December. Hour 15 reads 3pm, hour 0
    // reads 12am and hour 12 reads 12pm. Day and hour have no leading zero, minutes and seconds
    // do.
    EXPECT_EQ (migrationTimeText (juce::Time (2025, 2, 5, 15, 7, 9)), "5 Mar 2025 3:07:09pm");
    EXPECT_EQ (migrationTimeText (juce::Time (2024, 11, 31, 0, 0, 0)), "31 Dec 2024 12:00:00am");
    EXPECT_EQ (migrationTimeText (juce::Time (2024, 0, 1, 12, 30, 59)), "1 Jan 2024 12:30:59pm");
}

TEST (MigrationNames, SceneNameAndLookup)
{
    EXPECT_EQ (sceneName (scene ("Live", 1)), "Live");
    // A plain string is no scene, even when it looks like a name; it gives an empty name, as does
    // a scene without one.
    EXPECT_EQ (sceneName (juce::var ("Live")), "");
    EXPECT_EQ (sceneName (dict ({ { "state", 1 } })), "");

    const juce::Array<juce::var> scenes { scene ("A", 1), scene ("Live", 2), scene ("Live", 3) };
    // Two scenes are called Live, at 1 and 2, and the first one wins. The comparison is case
    // sensitive, and -1 means not found.
    EXPECT_EQ (findSceneByName (scenes, "Live"), 1);
    EXPECT_EQ (findSceneByName (scenes, "live"), -1);
    EXPECT_EQ (findSceneByName ({}, ""), -1);
}

TEST_F (MigrationTest, OldNamesCountUpFromTwoWhenTaken)
{
    docs().createDirectory();
    EXPECT_EQ (uniqueOldName (docs()), docs().getSiblingFile ("Ondrel-Quen OLD"));
    docs().getSiblingFile ("Ondrel-Quen OLD").createDirectory();
    EXPECT_EQ (uniqueOldName (docs()), docs().getSiblingFile ("Ondrel-Quen OLD 2"));
    write (docs().getSiblingFile ("Ondrel-Quen OLD 2"), "a file takes the name too");
    EXPECT_EQ (uniqueOldName (docs()), docs().getSiblingFile ("Ondrel-Quen OLD 3"));
}

TEST_F (MigrationTest, NothingToTakeOverLeavesTheFolderAlone)
{
    // Missing folder.
    EXPECT_FALSE (migrate().done);

    // Only hidden names.
    write (docs().getChildFile (".hidden"), "x");
    docs().getChildFile (".cache").createDirectory();
    // Names that begin with a dot do not count as content, so this folder is treated as empty and
    // is not set aside.
    EXPECT_FALSE (hasVisibleEntries (docs()));
    EXPECT_FALSE (migrate().done);

    // The marker is there: a second start after a migration.
    write (docs().getChildFile ("song.txt"), "x");
    // song.txt is visible content, so here the marker alone has to stop the migration.
    writeVersionMarker (docs(), "1.1.3");
    const auto result = migrate();
    EXPECT_FALSE (result.done);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (installs, 0);
    EXPECT_FALSE (old().exists());
    EXPECT_TRUE (docs().getChildFile ("song.txt").existsAsFile());
}

TEST_F (MigrationTest, TakesOverTheOldFolderAndCountsEveryStep)
{
    // The old files stand for different cases: song.txt has no counterpart in the new folder,
    // same.txt meets an equal file, and notes.txt, README and Vocal.plist meet differing ones.
    // README has no extension, so "(old)" goes at the very end of its name.
    const auto oldSong = docs().getChildFile ("song.txt");
    write (oldSong, "old song");
    write (docs().getChildFile ("same.txt"), "identical");
    write (docs().getChildFile ("notes.txt"), "old notes");
    write (docs().getChildFile ("README"), "old readme");
    write (docs().getChildFile ("Presets/Vocal.plist"), "old vocal");
    write (docs().getChildFile ("Recording/take1.wav"), "take");
    write (docs().getChildFile ("Deep/Recording/take2.wav"), "deep take");
    write (docs().getChildFile ("Sample Pads/kit.json"), "kit");
    write (docs().getChildFile (".private"), "hidden");
    // A link to an ancestor: the walk must end, and nothing outside must come in.
    ASSERT_EQ (::symlink (docs().getParentDirectory().getFullPathName().toRawUTF8(),
                          docs().getChildFile ("loop").getFullPathName().toRawUTF8()), 0);

    const auto result = migrate ([this]
    {
        write (docs().getChildFile ("same.txt"), "identical");
        write (docs().getChildFile ("notes.txt"), "new notes");
        write (docs().getChildFile ("README"), "new readme");
        write (docs().getChildFile ("Presets/Vocal.plist"), "new vocal");
        // Only a dot entry: counts as empty, so the old Recording replaces it.
        write (docs().getChildFile ("Recording/.keep"), "");
        // A visible file in the new Sample Pads keeps that folder in place, so the old kit.json is
        // copied into it instead of the whole folder being moved.
        write (docs().getChildFile ("Sample Pads/new kit.json"), "new kit");
    });

    EXPECT_TRUE (result.done);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.oldFolder, old());
    EXPECT_EQ (installs, 1);
    EXPECT_EQ (docs().getChildFile (".ondrel-data").loadFileAsString(), "1.1.3");

    EXPECT_EQ (docs().getChildFile ("song.txt").loadFileAsString(), "old song");
    EXPECT_EQ (docs().getChildFile ("notes.txt").loadFileAsString(), "new notes");
    EXPECT_EQ (docs().getChildFile ("notes (old).txt").loadFileAsString(), "old notes");
    EXPECT_EQ (docs().getChildFile ("README (old)").loadFileAsString(), "old readme");
    EXPECT_EQ (docs().getChildFile ("Presets/Vocal (old).plist").loadFileAsString(), "old vocal");
    EXPECT_EQ (docs().getChildFile ("Recording/take1.wav").loadFileAsString(), "take");
    EXPECT_FALSE (old().getChildFile ("Recording").exists());            // moved whole
    EXPECT_TRUE (old().getChildFile ("Deep/Recording/take2.wav").existsAsFile());   // deeper: copied
    EXPECT_EQ (docs().getChildFile ("Deep/Recording/take2.wav").loadFileAsString(), "deep take");
    EXPECT_TRUE (old().getChildFile ("Sample Pads/kit.json").existsAsFile());        // new folder had its own
    EXPECT_EQ (docs().getChildFile ("Sample Pads/kit.json").loadFileAsString(), "kit");
    EXPECT_FALSE (docs().getChildFile (".private").exists());
    EXPECT_FALSE (docs().getChildFile ("loop").exists());
    EXPECT_TRUE (old().getChildFile ("song.txt").existsAsFile());         // the old folder is kept

    EXPECT_EQ (result.copied, 3);   // song.txt, take2.wav, kit.json
    EXPECT_EQ (result.same, 1);
    // notes.txt, README and Presets/Vocal.plist.
    EXPECT_EQ (result.oldCopies, 3);
    // The Recording folder counts once, however many files it holds, which is why take1.wav is not
    // among the copied ones.
    EXPECT_EQ (result.moved, 1);
    EXPECT_EQ (result.scenesAdded, 0);

    const auto log = importLog();
    ASSERT_GE (log.size(), 3);
    // The line carries the time of the run, so its shape is checked and not its value.
    EXPECT_THAT (log[0].toStdString(),
                 MatchesRegex ("Ondrel 1\\.1\\.3: the earlier Music folder was taken over "
                               "[0-9]+ [A-Z][a-z][a-z] [0-9]{4} [0-9]+:[0-9]{2}:[0-9]{2}[ap]m"));
    EXPECT_EQ (log[1], "old folder (kept): " + old().getFullPathName());
    EXPECT_EQ (log[log.size() - 1], "copied 3, same 1, old copies 3, moved 1, scenes added 0");
    EXPECT_TRUE (log.contains ("copied    " + docs().getChildFile ("song.txt").getFullPathName()));
    EXPECT_TRUE (log.contains ("moved     " + docs().getChildFile ("Recording").getFullPathName()));
    EXPECT_TRUE (log.contains ("kept old as " + docs().getChildFile ("notes (old).txt").getFullPathName()));
    EXPECT_TRUE (log.contains ("skipped link " + old().getChildFile ("loop").getFullPathName()));

    // The summary matches the per-file lines.
    int copiedLines = 0, movedLines = 0;
    for (const auto& line : log)
    {
        copiedLines += line.startsWith ("copied    ") ? 1 : 0;
        movedLines += line.startsWith ("moved     ") ? 1 : 0;
    }
    EXPECT_EQ (copiedLines, result.copied);
    EXPECT_EQ (movedLines, result.moved);

    // Written as CR LF, ending with one.
    const auto raw = old().getChildFile ("ImportLog.txt").loadFileAsString();
    EXPECT_TRUE (raw.endsWith ("scenes added 0\r\n"));
    // With the CR LF pairs taken out, a line feed that remains would be a bare one.
    EXPECT_FALSE (raw.replace ("\r\n", "").containsChar ('\n'));

    // Nothing more on the next start.
    EXPECT_FALSE (migrate().done);
}

TEST_F (MigrationTest, AnExistingOldCopyIsNeitherReplacedNorLogged)
{
    write (docs().getChildFile ("notes.txt"), "old notes");
    const auto result = migrate ([this]
    {
        write (docs().getChildFile ("notes.txt"), "new notes");
        // Occupies the very name under which the old notes would be kept.
        write (docs().getChildFile ("notes (old).txt"), "already here");
    });

    EXPECT_EQ (result.oldCopies, 0);
    EXPECT_EQ (docs().getChildFile ("notes (old).txt").loadFileAsString(), "already here");
    // The heading, the old folder and the summary: a copy that was not made gets no line.
    EXPECT_EQ (importLog().size(), 3);
}

TEST_F (MigrationTest, DifferingSceneIsAddedOnceAsOldAndTheOldActiveSceneStaysActive)
{
    const auto newFile = docs().getChildFile ("Show.ondquen");
    const auto oldFile = docs().getChildFile ("old/Show.ondquen");
    docs().createDirectory();
    ASSERT_TRUE (writePlistFile (newFile, project ({ scene ("Intro", 1), scene ("Live", 2) }, 0, "new pads")));
    ASSERT_TRUE (writePlistFile (oldFile, project ({ scene ("Live", 9), scene ("Intro", 1), scene ("Break", 3) }, 0,
                                                   "old pads")));

    // The old Live has level 9 against 2, so it comes in as "Live (old)"; Intro is equal and is
    // skipped; Break has no counterpart and keeps its name. That makes 2 added, behind the scenes
    // already there.
    EXPECT_EQ (mergeProjectScenes (newFile, oldFile), 2);
    auto merged = readPlistFile (newFile);
    EXPECT_THAT (sceneNames (merged), ElementsAre ("Intro", "Live", "Live (old)", "Break"));
    EXPECT_EQ ((int) merged["activeScene"], 2);   // the old project's "Live", now "Live (old)"
    // Pads cannot stand side by side as scenes can, so the old project's value replaces the new
    // one.
    EXPECT_EQ (merged["samplePads"].toString(), "old pads");
    EXPECT_EQ (merged["title"].toString(), "keep me");
    EXPECT_EQ ((int) merged["scenes"][2]["state"]["level"], 9);
    EXPECT_EQ ((int) merged["scenes"][1]["state"]["level"], 2);

    // Again: Live (old) exists, Break is equal: nothing added.
    EXPECT_EQ (mergeProjectScenes (newFile, oldFile), 0);
    EXPECT_EQ (sceneNames (readPlistFile (newFile)).size(), 4);

    // An unreadable project is not merged.
    write (oldFile, "not a property list");
    // -1 says that no merge took place, while 0 is a merge with nothing to add. A migration keeps
    // such a file apart, as Broken.ondquen shows in the last test.
    EXPECT_EQ (mergeProjectScenes (newFile, oldFile), -1);
}

TEST_F (MigrationTest, AnOldActiveSceneOutsideTheIntRangeCountsAsTheFirstScene)
{
    // The old scenes A, B and C land at 2, 3 and 4 of the merge; an old active scene that is
    // no int reads as the first, as the project itself reads it.
    struct Row
    {
        const char* what;
        juce::var active;
        int expected;   // the merged project's activeScene
    };
    // The old index is turned into a place in the merged list: 1 is B, which lands at 3, and 2.0
    // is C at 4. 4294967298 is 2^32 + 2; cut to 32 bits it would be 2 and pick C, but it has to
    // count as 0, which is A at 2. Index 7 fits an int but names no scene, so the new project's 0
    // stays.
    const Row rows[] = { { "an index", 1, 3 },
                         { "a whole double", 2.0, 4 },
                         { "a 64-bit number that would wrap to 2", (juce::int64) 4294967298LL, 2 },
                         { "a double beyond the range", 1e300, 2 },
                         { "a negative double beyond the range", -1e300, 2 },
                         { "an index past the scenes: the new project's stays", 7, 0 } };

    const auto newFile = docs().getChildFile ("Show.ondquen");
    const auto oldFile = docs().getChildFile ("old/Show.ondquen");
    docs().createDirectory();
    for (const auto& row : rows)
    {
        // Written anew for each row, because the merge changes this file and would find A, B and C
        // already there the next time.
        ASSERT_TRUE (writePlistFile (newFile, project ({ scene ("Intro", 1), scene ("Live", 2) }, 0)));
        auto old = project ({ scene ("A", 1), scene ("B", 2), scene ("C", 3) }, 0);
        // project() takes an int, so the rows with doubles and 64-bit numbers are set over it
        // afterwards.
        old.getDynamicObject()->setProperty ("activeScene", row.active);
        ASSERT_TRUE (writePlistFile (oldFile, old));

        EXPECT_EQ (mergeProjectScenes (newFile, oldFile), 3) << row.what;
        const auto merged = readPlistFile (newFile);
        EXPECT_THAT (sceneNames (merged), ElementsAre ("Intro", "Live", "A", "B", "C")) << row.what;
        EXPECT_EQ (merged["activeScene"], juce::var (row.expected)) << row.what;
    }
}

TEST_F (MigrationTest, ProjectsThatDifferOutsideTheirScenesAreMergedWithNothingAdded)
{
    const auto name = "Show.ondrel";
    docs().createDirectory();
    ASSERT_TRUE (writePlistFile (docs().getChildFile (name), project ({ scene ("A", 1), scene ("B", 2) }, 1, "old")));
    write (docs().getChildFile ("Broken.ondquen"), "old broken");

    const auto result = migrate ([this, name]
    {
        // The scenes equal the old ones, but the active scene and the pads do not, so the files
        // differ and the merge runs without a scene to add.
        writePlistFile (docs().getChildFile (name), project ({ scene ("A", 1), scene ("B", 2) }, 0, "new"));
        write (docs().getChildFile ("Broken.ondquen"), "new broken");
    });

    EXPECT_EQ (result.scenesAdded, 0);
    // This is Broken.ondquen, which cannot be read as a project and is kept like any other
    // differing file. The merged Show.ondrel leaves no "(old)" copy.
    EXPECT_EQ (result.oldCopies, 1);
    const auto merged = readPlistFile (docs().getChildFile (name));
    // The old project had B active at 1, and B sits at 1 in the merged list as well; the new
    // project's 0 gives way.
    EXPECT_EQ ((int) merged["activeScene"], 1);
    EXPECT_EQ (merged["samplePads"].toString(), "old");

    const auto log = importLog();
    // A merge that adds no scene is still logged, since it can change the active scene and the
    // pads, as it does here.
    EXPECT_TRUE (log.contains ("scenes merged into " + docs().getChildFile (name).getFullPathName() + " (0 added)"));
    EXPECT_TRUE (log.contains ("scene file kept apart as " + docs().getChildFile ("Broken (old).ondquen").getFullPathName()));
    EXPECT_EQ (docs().getChildFile ("Broken (old).ondquen").loadFileAsString(), "old broken");
    EXPECT_EQ (docs().getChildFile ("Broken.ondquen").loadFileAsString(), "new broken");
}
