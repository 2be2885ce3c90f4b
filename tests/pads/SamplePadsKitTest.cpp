/*
 * Saves and loads sample pad kits through real files in a temporary home and checks both the bank
 * and what lands on disk. Most tests build a bank from short constant-valued wavs, export it with
 * or without copies of the samples, then import the kit into a bank and compare paths, settings or
 * rendered sound. Others write the kit's JSON by hand, to reach input an export would not produce.
 * The failure tests fill a small mounted disk, so an export fails either in its return value and
 * error text or, when given a callback, later through the message loop.
 */
#include "PadTestFiles.h"

#include "MessageLoop.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace ondrel;

// Each test gets a fresh fixture, so the bank starts without samples and files made by one test
// are not seen by another. The error string is shared by the calls within a test and keeps its
// last text until something overwrites it.
class PadKits : public test::TempHomeTest
{
protected:
    // Makes the parent folders but not the file itself, so a path can be named before anything
    // exists there. The result of making them is ignored: where a plain file stands in the way,
    // the call under test is the one that meets the failure.
    juce::File at (const juce::String& path) const
    {
        auto f = tempHome.home().getChildFile (path);
        f.getParentDirectory().createDirectory();
        return f;
    }

    // Writes 200 frames of a single value. Two files made with different values have the same
    // length and differ only in content, which lets a test tell which one was loaded or copied.
    juce::File wav (const juce::String& path, float value = 0.5f) const { return test::writeConstantWav (at (path), value, 200); }

    SamplePads pads;
    juce::String error;
};

//==============================================================================
TEST_F (PadKits, ExportCopiesSamplesUnderNamesThatStayApartAndWritesLfOnlyJson)
{
    // The two names differ only in case, which would collide on a file system that ignores case,
    // so the second copy must become "Kick (2).wav". Pads 0 and 2 use the same file and share one
    // copy.
    const auto a = wav ("a/kick.wav", 0.5f), b = wav ("b/Kick.wav", 0.25f);
    ASSERT_TRUE (pads.loadSample (0, a));
    ASSERT_TRUE (pads.loadSample (1, b));
    ASSERT_TRUE (pads.loadSample (2, a));
    pads.pads[3].path = "/nowhere/gone.wav";   // a missing file keeps its path

    const auto kit = at ("kits/Drums.ondrelkit");
    ASSERT_TRUE (pads.exportKit (kit, true, error)) << error;
    EXPECT_TRUE (at ("kits/Drums Samples/kick.wav").existsAsFile());
    EXPECT_TRUE (at ("kits/Drums Samples/Kick (2).wav").existsAsFile());

    const auto text = kit.loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_TRUE (text.containsChar ('\n'));
    const auto record = juce::JSON::parse (text);
    EXPECT_EQ (record["pads"][0]["path"].toString(), "Drums Samples/kick.wav");
    EXPECT_EQ (record["pads"][1]["path"].toString(), "Drums Samples/Kick (2).wav");
    EXPECT_EQ (record["pads"][2]["path"].toString(), "Drums Samples/kick.wav");
    EXPECT_EQ (record["pads"][3]["path"].toString(), "/nowhere/gone.wav");
    EXPECT_EQ (record["pads"][4]["path"].toString(), "");

    // Without samples the kit names the files where they are.
    ASSERT_TRUE (pads.exportKit (at ("kits/Plain.ondrelkit"), false, error));
    EXPECT_EQ (juce::JSON::parse (at ("kits/Plain.ondrelkit"))["pads"][0]["path"].toString(), a.getFullPathName());
    EXPECT_FALSE (at ("kits/Plain Samples").exists());

    // A folder that cannot be made is reported.
    at ("blocked").replaceWithText ("a file where the kit's folder would go");
    // "blocked" is a plain file, so neither the path helper nor the export can make a folder of
    // that name.
    EXPECT_FALSE (pads.exportKit (at ("blocked/Kit.ondrelkit"), true, error));
    EXPECT_TRUE (error.startsWith ("Could not create the folder ")) << error;
}

TEST_F (PadKits, AKitThatCannotBeWrittenOnTheDiskSaysWhyWhetherItsSaveIsWaitedForOrTold)
{
    test::SmallFileSystem disk (at ("stick/x").getParentDirectory(), 64);
    // Where the small disk can't be mounted the test is skipped with the reason, since without it
    // there is no way to run out of space on purpose.
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav")));
    ASSERT_TRUE (disk.fill());

    // The folder is there: only the writer's own write can fail.
    const auto waited = disk.folder().getChildFile ("Waited.ondrelkit");
    // Without a callback the export waits for the write, so the full disk shows in the return
    // value and in the error text.
    EXPECT_FALSE (pads.exportKit (waited, false, error));
    const juce::String full = "\nThere is no space left on the disk.";
    EXPECT_EQ (error, "Could not write " + waited.getFullPathName() + full);

    const auto told = disk.folder().getChildFile ("Told.ondrelkit");
    juce::String failure;
    int calls = 0;
    // Clears the message left by the export above; otherwise the check that this one reports
    // nothing at once would fail on old text.
    error = {};
    // With a callback the export returns true before the outcome of the write is known. The
    // failure arrives later, through the callback, with the same wording as the waited-for case.
    EXPECT_TRUE (pads.exportKit (told, false, error, [&] (const juce::String& f) { failure = f; ++calls; }));
    EXPECT_TRUE (error.isEmpty()) << error;
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // Keeps the loop running a little after the write has finished, so that a second, unwanted
    // call of the callback would be counted.
    test::runMessageLoopFor (20);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (failure, "Could not write " + told.getFullPathName() + full);

    // Neither kit may exist, not even in part. The pattern also matches temporaries named like
    // ".Set_temp5eed1e55.ondrelkit".
    EXPECT_EQ (disk.folder().findChildFiles (juce::File::findFiles, false, "*.ondrelkit").size(), 0);
}

TEST_F (PadKits, AKitSaveWithSamplesThatFailsOnTheDiskLeavesNothingBehindIt)
{
    test::SmallFileSystem disk (at ("stick/x").getParentDirectory(), 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // Counted before the filler is written. With 1 entry here, the filled disk holds 2, and 2 - 1
    // - 1 gives 0 left behind; a samples folder that stayed would make it 1.
    const auto before = folderEntries (disk.folder()).size();
    ASSERT_TRUE (disk.fill());
    const juce::String full = "\nThere is no space left on the disk.";
    const auto left = [&] { return folderEntries (disk.folder()).size() - before - 1; };   // less the filler

    // No sample to copy: the folder for them is made, then the kit cannot be written.
    const auto waited = disk.folder().getChildFile ("kit2.ondrelkit");
    EXPECT_FALSE (pads.exportKit (waited, true, error));
    EXPECT_EQ (error, "Could not write " + waited.getFullPathName() + full);
    EXPECT_EQ (left(), 0) << "left: " << disk.folder().getChildFile ("kit2 Samples").getFullPathName();

    const auto told = disk.folder().getChildFile ("kit3.ondrelkit");
    juce::String failure;
    EXPECT_TRUE (pads.exportKit (told, true, error, [&] (const juce::String& f) { failure = f; }));
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // Waits for the callback itself as well as for the write, so the leftovers are counted after
    // the failure has been reported.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return failure.isNotEmpty(); }, 5000));
    EXPECT_EQ (failure, "Could not write " + told.getFullPathName() + full);
    EXPECT_EQ (left(), 0) << "left: " << disk.folder().getChildFile ("kit3 Samples").getFullPathName();

    // A sample that does not fit: no kit, no folder, no part of a copy.
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav")));
    ASSERT_TRUE (disk.fill());   // what the failed writes gave back
    EXPECT_FALSE (pads.exportKit (waited, true, error));
    EXPECT_EQ (error, "Could not copy kick.wav to " + disk.folder().getChildFile ("kit2 Samples").getFullPathName() + full);
    EXPECT_EQ (left(), 0);

    // A folder of an earlier save keeps what it held.
    const auto earlier = disk.folder().getChildFile ("kit4 Samples");
    // Room is needed to set up the earlier save, so the filler goes first and the disk is filled
    // again afterwards.
    ASSERT_TRUE (disk.folder().getChildFile ("filler").deleteFile());
    ASSERT_TRUE (earlier.createDirectory());
    ASSERT_TRUE (earlier.getChildFile ("old.wav").replaceWithText ("old"));
    ASSERT_TRUE (disk.fill());
    EXPECT_FALSE (pads.exportKit (disk.folder().getChildFile ("kit4.ondrelkit"), true, error));
    // One entry means that the old file survived and that no part of the new kick.wav was left
    // next to it.
    EXPECT_EQ (folderEntries (earlier).size(), 1);
    EXPECT_EQ (earlier.getChildFile ("old.wav").loadFileAsString(), "old");
}

TEST_F (PadKits, AKitSaveWaitedForBehindABusyWriterIsWrittenNotReportedFailed)
{
    // The writer is busy for a while with another write, as on a slow disk.
    DurableWriter::shared().run ([]
    {
        juce::Thread::sleep (400);
        return true;
    });

    EXPECT_TRUE (pads.exportKit (at ("kits/Busy.ondrelkit"), false, error)) << error;
    EXPECT_TRUE (at ("kits/Busy.ondrelkit").existsAsFile());
}

TEST_F (PadKits, ImportFindsSamplesThatMovedWithTheKitOrLieBesideIt)
{
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav")));
    ASSERT_TRUE (pads.loadSample (1, wav ("a/snare.wav")));
    pads.setStartEnd (0, 0.25f, 0.5f);
    pads.pads[0].cc = 12;
    ASSERT_TRUE (pads.exportKit (at ("kits/Drums.ondrelkit"), true, error));
    // The kit and its samples folder move together. The originals in "a" stay where they were, so
    // finding the moved copies shows that the kit's relative paths are resolved against its new
    // place.
    ASSERT_TRUE (at ("kits").moveFileTo (at ("moved/kits")));

    SamplePads other;
    int changes = 0;
    other.onChange = [&] { ++changes; };
    ASSERT_TRUE (other.importKit (at ("moved/kits/Drums.ondrelkit"), error)) << error;
    // An import reports one change for the whole kit, not one for each pad it fills.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (other.pads[0].path, at ("moved/kits/Drums Samples/kick.wav").getFullPathName());
    EXPECT_EQ (other.pads[1].path, at ("moved/kits/Drums Samples/snare.wav").getFullPathName());
    EXPECT_FLOAT_EQ (other.pads[0].start.load(), 0.25f);
    EXPECT_EQ (other.pads[0].cc.load(), 12);
    EXPECT_TRUE (other.kitImportNotice().isEmpty());

    // A kit of absolute paths that are gone finds the files by name, in its samples folder or beside it.
    ASSERT_TRUE (pads.exportKit (at ("abs/Set.ondrelkit"), false, error));
    wav ("abs/Set Samples/kick.wav");
    wav ("abs/snare.wav");
    // With the originals deleted, the absolute paths in the kit lead nowhere and the search by
    // name has to find both files: one in the samples folder, one beside the kit.
    at ("a").deleteRecursively();
    ASSERT_TRUE (other.importKit (at ("abs/Set.ondrelkit"), error)) << error;
    EXPECT_EQ (other.pads[0].path, at ("abs/Set Samples/kick.wav").getFullPathName());
    EXPECT_EQ (other.pads[1].path, at ("abs/snare.wav").getFullPathName());
}

TEST_F (PadKits, ASampleThatCannotBeCopiedFailsTheExportAndWritesNoKit)
{
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav")));
    ASSERT_TRUE (pads.loadSample (1, wav ("a/snare.wav")));

    // A folder (not empty) where the copy of the first sample would go.
    at ("kits/Drums Samples/kick.wav/inside.txt").replaceWithText ("in the way");
    const auto kit = at ("kits/Drums.ondrelkit");
    EXPECT_FALSE (pads.exportKit (kit, true, error));
    EXPECT_TRUE (error.startsWith ("Could not copy kick.wav")) << error;
    EXPECT_FALSE (kit.exists());

    // An export into the folder of an earlier one replaces a sample that changed since,
    // though both are of one length.
    at ("kits/Drums Samples/kick.wav").deleteRecursively();
    ASSERT_TRUE (pads.exportKit (kit, true, error)) << error;
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav", 0.125f)));
    ASSERT_TRUE (pads.exportKit (kit, true, error)) << error;
    EXPECT_TRUE (at ("kits/Drums Samples/kick.wav").hasIdenticalContentTo (at ("a/kick.wav")));
}

TEST_F (PadKits, AWritesTemporaryIsNoKitAndAKitSavedUnderSuchANameGetsANameOfItsOwn)
{
    const auto kit = at ("k/Set.ondrelkit");
    kit.replaceWithText ("{\"pads\": [{\"path\": \"/gone/away/kick.wav\"}]}");
    const auto temporary = at ("k/.Set_temp5eed1e55.ondrelkit");
    // The copy has the same content as the kit that imports further down, so its refusal can only
    // come from its name.
    ASSERT_TRUE (kit.copyFileTo (temporary));
    EXPECT_FALSE (pads.importKit (temporary, error));
    EXPECT_EQ (error, ".Set_temp5eed1e55.ondrelkit is not a sample pad kit.");
    ASSERT_TRUE (pads.importKit (kit, error)) << error;

    ASSERT_TRUE (pads.exportKit (at ("k/.Mine_temp12.ondrelkit"), false, error)) << error;
    // A name shaped like a temporary would be refused on import, so the save puts an underscore in
    // front and the kit stays loadable.
    EXPECT_TRUE (at ("k/_.Mine_temp12.ondrelkit").existsAsFile());
    EXPECT_FALSE (at ("k/.Mine_temp12.ondrelkit").exists());
}

TEST_F (PadKits, OfTwoSamplesOfOneNameTheOneInTheKitsSamplesFolderIsImported)
{
    // The kit names a file that is gone; a file of its name lies in the kit's samples
    // folder and another beside the kit.
    const auto kit = at ("k/Set.ondrelkit");
    // After C++ and JSON unescaping the second path reads C:\Old\kick.wav. The file name has to be
    // taken after the backslash too, or the search would look for the whole string.
    kit.replaceWithText ("{\"pads\": [{\"path\": \"/gone/away/kick.wav\"}, {\"path\": \"C:\\\\Old\\\\kick.wav\"}]}");
    wav ("k/Set Samples/kick.wav", 0.25f);
    wav ("k/kick.wav", 0.5f);

    ASSERT_TRUE (pads.importKit (kit, error)) << error;
    for (int pad : { 0, 1 })
    {
        EXPECT_EQ (pads.pads[(size_t) pad].path, at ("k/Set Samples/kick.wav").getFullPathName()) << pad;
        ASSERT_TRUE (pads.pads[(size_t) pad].isLoaded()) << pad;
        // The constant tells the files apart: 0.25 is the one in the samples folder, 0.5 the one
        // beside the kit. Frame 100 lies well inside the 200 written.
        EXPECT_FLOAT_EQ (pads.pads[(size_t) pad].sample.load()->left[100], 0.25f) << pad;
    }
}

/** A pad's gain as a kit or a project brings it back, heard in what the pad renders. */
struct GainRoad
{
    const char* road;
    // Carries the bank from one object to the other and returns false if a step fails. A plain
    // function pointer is enough because the lambdas in the table capture nothing.
    bool (*bringBack) (SamplePads& from, SamplePads& to, const juce::File& kit);
};

const GainRoad gainRoads[] = {
    { "kit with samples", [] (SamplePads& from, SamplePads& to, const juce::File& kit)
      {
          juce::String e;
          return from.exportKit (kit, true, e) && to.importKit (kit, e);
      } },
    { "kit naming the files", [] (SamplePads& from, SamplePads& to, const juce::File& kit)
      {
          juce::String e;
          return from.exportKit (kit, false, e) && to.importKit (kit, e);
      } },
    { "project", [] (SamplePads& from, SamplePads& to, const juce::File&)
      {
          // Goes through JSON text rather than handing the var over directly, so the gain also has
          // to survive being printed and parsed.
          to.fromVar (juce::JSON::parse (juce::JSON::toString (from.toVar())));
          return true;
      } },
};

TEST_F (PadKits, APadsGainIsHeardAtItsLevelAfterAKitOrAProjectBringsItBack)
{
    const float gains[] = { -6.0f, 0.0f, 6.0f, -20.0f, -60.0f };
    for (const auto& road : gainRoads)
        for (const float gainDb : gains)
        {
            SamplePads source;
            // Set before loading, so the tone keeps its level of 0.5 and the expected output can
            // be worked out from the gain alone.
            source.normalize = false;
            ASSERT_TRUE (source.loadSample (0, test::writeConstantWav (at ("g/tone.wav"), 0.5f, 4800)));
            source.setPadGain (0, gainDb);

            SamplePads other;
            ASSERT_TRUE (road.bringBack (source, other, at ("g/Gain.ondrelkit"))) << road.road;
            EXPECT_FLOAT_EQ (other.pads[0].gainDb, gainDb) << road.road;

            other.pads[0].trigger = 1.0f;
            const auto out = test::renderPads (other, 4, 128, 48000.0);
            // At -20 dB the factor is 0.1 and the output 0.05; at 6 dB it is about 0.998. -60 dB
            // counts as silence: the formula would give 0.0005, which is far enough from 0 for the
            // tolerance to tell them apart.
            const float expected = gainDb <= -60.0f ? 0.0f : 0.5f * std::pow (10.0f, gainDb / 20.0f);
            EXPECT_NEAR (out.left[300], expected, 1e-5f) << road.road << " at " << gainDb << " dB";
            EXPECT_NEAR (out.right[300], expected, 1e-5f) << road.road << " at " << gainDb << " dB";
        }
}

TEST_F (PadKits, AKitWhoseSamplesAreMissingStillLoadsAndNamesThem)
{
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav")));
    ASSERT_TRUE (pads.loadSample (1, wav ("a/snare.wav")));
    pads.pads[1].midiNote = 70;
    ASSERT_TRUE (pads.exportKit (at ("k/Set.ondrelkit"), false, error));
    at ("a/snare.wav").deleteFile();

    SamplePads other;
    ASSERT_TRUE (other.importKit (at ("k/Set.ondrelkit"), error));
    EXPECT_TRUE (other.pads[0].isLoaded());
    EXPECT_FALSE (other.pads[1].isLoaded());
    // The pad drops the path it could not load but keeps its other settings, such as the note
    // below. The file is remembered by name in the list of samples not loaded.
    EXPECT_TRUE (other.pads[1].path.isEmpty());
    EXPECT_EQ (other.pads[1].midiNote.load(), 70);
    EXPECT_EQ (other.kitSamplesNotLoaded, juce::StringArray ("snare.wav"));
    EXPECT_TRUE (other.kitImportNotice().endsWith ("\nsnare.wav")) << other.kitImportNotice();
}

TEST_F (PadKits, WhatIsNoKitLeavesTheBankAsItWas)
{
    ASSERT_TRUE (pads.loadSample (0, wav ("a/kick.wav")));
    pads.setMasterGain (-3.0f);
    // A text snapshot of the whole bank. Comparing it after each refused import catches a kit that
    // was applied in part before being rejected.
    const auto before = juce::JSON::toString (pads.toVar());

    const auto huge = at ("k/Drums.ondrelkit");
    struct Row { const char* name; juce::String text; };
    // The rows fail at different depths: text that does not parse, valid JSON that is not an
    // object, an object without pads, and pads of the wrong type.
    const Row rows[] = { { "no pads", "{\"midiPort\": \"*\"}" }, { "truncated", "{\"pads\": [{\"path\": \"x" },
                         { "array", "[1, 2, 3]" }, { "pads not an array", "{\"pads\": 3}" }, { "empty", "" } };
    for (const auto& row : rows)
    {
        huge.replaceWithText (row.text);
        EXPECT_FALSE (pads.importKit (huge, error)) << row.name;
        EXPECT_EQ (error, "Drums.ondrelkit is not a sample pad kit.") << row.name;
        EXPECT_EQ (juce::JSON::toString (pads.toVar()), before) << row.name;
    }

    // The last row left the file empty, so this stretches it to a size with no data behind it,
    // taking next to no disk space.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) 2000000000), 0);   // a 2 GB sparse kit
    EXPECT_FALSE (pads.importKit (huge, error));
    EXPECT_EQ (error, "Drums.ondrelkit is not a sample pad kit.");
    EXPECT_FALSE (pads.importKit (at ("k/missing.ondrelkit"), error));
    EXPECT_EQ (error, "missing.ondrelkit is not a sample pad kit.");
    EXPECT_EQ (juce::JSON::toString (pads.toVar()), before);
}

TEST_F (PadKits, ARelativePathThatClimbsOutOfTheKitFolderIsNotFollowed)
{
    // From deep/kits, "../../outside/x.wav" leads to exactly this file. It exists, so a pad left
    // unloaded shows that the path was refused and not merely missing.
    wav ("outside/x.wav");
    wav ("deep/kits/sub/x.wav");
    const auto kit = at ("deep/kits/Climb.ondrelkit");
    kit.replaceWithText ("{\"pads\": [{\"path\": \"../../outside/x.wav\"}, {\"path\": \"sub/x.wav\"}, {\"path\": \"~/outside/x.wav\"}]}");

    ASSERT_TRUE (pads.importKit (kit, error)) << error;
    // The x.wav in "sub" is not picked up for this pad either: the search by name does not go down
    // into other subfolders.
    EXPECT_FALSE (pads.pads[0].isLoaded());   // not followed, and no x.wav beside the kit
    EXPECT_TRUE (pads.pads[1].isLoaded());    // inside the kit's folder: followed
    EXPECT_FALSE (pads.pads[2].isLoaded());

    // The by-name search then finds a file of that name beside the kit.
    wav ("deep/kits/x.wav");
    ASSERT_TRUE (pads.importKit (kit, error));
    EXPECT_EQ (pads.pads[0].path, at ("deep/kits/x.wav").getFullPathName());
}

TEST_F (PadKits, ARecordNamingTheLoadedFileKeepsItsSampleAndTakesItsNameAndRegion)
{
    const auto kick = wav ("a/kick.wav");
    ASSERT_TRUE (pads.loadSample (0, kick));
    ASSERT_TRUE (pads.loadSample (1, wav ("a/snare.wav")));
    // Kept to compare addresses: the same pointer after the record is applied means the sample was
    // not replaced.
    const auto* sample = pads.pads[0].sample.load();
    const auto* other = pads.pads[1].sample.load();

    auto record = pads.toVar();
    // A var refers to its object rather than holding a copy, so setting a property through the
    // pointer changes the record itself.
    record["pads"][0].getDynamicObject()->setProperty ("name", "Big Kick");
    record["pads"][0].getDynamicObject()->setProperty ("start", 0.5);
    // An end before the start. It is moved to just after the start, 0.5 + 0.001 = 0.501, so the
    // region is never empty or reversed.
    record["pads"][0].getDynamicObject()->setProperty ("end", 0.2);
    record["pads"][1].getDynamicObject()->setProperty ("path", "");
    pads.fromVar (record);

    EXPECT_EQ (pads.pads[0].sample.load(), sample);   // not decoded again
    EXPECT_EQ (pads.pads[0].name, "Big Kick");
    EXPECT_FLOAT_EQ (pads.pads[0].start.load(), 0.5f);
    EXPECT_FLOAT_EQ (pads.pads[0].end.load(), 0.501f);
    EXPECT_EQ (pads.pads[1].sample.load(), nullptr);
    EXPECT_TRUE (pads.pads[1].name.isEmpty());
    // The one retired sample is pad 1's, let go because its path in the record was empty. Pad 0
    // kept its own and adds nothing to the count.
    EXPECT_EQ (pads.retiredSampleCount(), 1);
    (void) other;
}

} // namespace
