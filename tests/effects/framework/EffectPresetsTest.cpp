/*
 * Tests saving, loading, listing, renaming and deleting effect presets on real files. A preset is
 * a line of JSON with a type number and either values or a state text, kept in a folder named
 * after its effect. The functions find their place through the global presetBaseFolder, which the
 * fixture points at a temporary folder and clears afterwards. Saving returns an empty string on
 * success or a message for the user; loading returns false for anything it refuses. Writes go
 * through a shared DurableWriter, so a save is either waited for or reports later through a
 * callback.
 */
#include "FakeEffect.h"
#include "MessageLoop.h"
#include "SmallFileSystem.h"

#include "effects/framework/EffectPresets.h"
#include "platform/DurableWriter.h"
#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

using namespace ondrel;

namespace
{
    /** Every test gets its own base folder under the temporary folder. */
    class EffectPresets : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A random name: test programs run side by side in one temporary folder.
            base = juce::File::createTempFile ("ondrel-presets");
            // A fatal failure here makes GoogleTest skip the test body, so no test goes on without
            // its folder.
            ASSERT_TRUE (base.createDirectory());
            presetBaseFolder() = base;
        }

        void TearDown() override
        {
            // The base folder is global and outlives the test, so it must not keep pointing at a
            // deleted folder.
            presetBaseFolder() = juce::File();
            base.deleteRecursively();
        }

        // Worked out on each call, because a test may change the base folder halfway.
        static juce::File root() { return presetBaseFolder().getChildFile ("Plug-In Presets"); }

        // Writes text past saveEffectPreset, so that tests can plant broken or foreign files. A
        // failed assertion leaves only this helper, not the calling test.
        void writeRaw (const juce::String& effect, const juce::String& fileName, const juce::String& text)
        {
            auto folder = root().getChildFile (effect);
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (text));
        }

        // Kept apart from the global, so that TearDown deletes the right folder even if the test
        // has changed the global.
        juce::File base;
    };

    EffectPreset valuesPreset (std::vector<float> v)
    {
        EffectPreset p;
        p.values = std::move (v);
        return p;
    }

    //==============================================================================
    TEST_F (EffectPresets, FilesLieInOneFolderPerEffect)
    {
        EXPECT_EQ (effectPresetFolder ("Compressor"), root().getChildFile ("Compressor"));
        // Characters that are not legal in file names are dropped and outer spaces are trimmed.
        EXPECT_EQ (effectPresetFolder ("  My: Plug?  "), root().getChildFile ("My Plug"));
        // The extension is appended, not put in place of what follows the last dot, which would
        // turn "Mix 1.5" into "Mix 1".
        EXPECT_EQ (effectPresetFile ("EQ", "Mix 1.5"), root().getChildFile ("EQ").getChildFile ("Mix 1.5.ondrelfxpreset"));
        EXPECT_FALSE (root().exists());   // nothing is created

        // An empty base means there is nowhere to store presets: listing finds nothing and saving
        // reports an error, rather than using a path relative to somewhere else.
        presetBaseFolder() = juce::File();
        EXPECT_EQ (effectPresetFolder ("EQ"), juce::File());
        EXPECT_TRUE (listEffectPresets ("EQ").isEmpty());
        EXPECT_TRUE (saveEffectPreset ("EQ", 3, "A", valuesPreset ({ 1.0f })).startsWith ("Cannot write \""));
    }

    TEST_F (EffectPresets, SavedFilesAreOneLineOfJson)
    {
        // Without a callback the call waits for the write, so the file can be read straight away.
        EXPECT_EQ (saveEffectPreset ("Compressor", 4, "Chat", valuesPreset ({ -24.0f, 3.0f, 0.5f })), "");
        const auto file = effectPresetFile ("Compressor", "Chat");
        EXPECT_EQ (file.loadFileAsString(), "{\"type\": 4, \"values\": [-24.0, 3.0, 0.5]}");

        EffectPreset plugin;
        plugin.state = "AAEC";
        plugin.values = { 1.0f };   // the state replaces the values
        EXPECT_EQ (saveEffectPreset ("Some Synth", 0x40000005, "Warm", plugin), "");
        EXPECT_EQ (effectPresetFile ("Some Synth", "Warm").loadFileAsString(), "{\"type\": 1073741829, \"state\": \"AAEC\"}");

        // An empty preset can be saved, but loading refuses a file with an empty list of values.
        EXPECT_EQ (saveEffectPreset ("Gate", 2, "Empty", {}), "");
        EXPECT_EQ (effectPresetFile ("Gate", "Empty").loadFileAsString(), "{\"type\": 2, \"values\": []}");
    }

    TEST_F (EffectPresets, NamesAreMadeLegalAndListedNaturally)
    {
        EXPECT_EQ (saveEffectPreset ("EQ", 3, "  a/b:c  ", valuesPreset ({ 1.0f })), "");
        EXPECT_TRUE (root().getChildFile ("EQ").getChildFile ("abc.ondrelfxpreset").existsAsFile());

        // Letter case is ignored and digits compare as numbers, so "preset 2" sorts between
        // "Preset 1" and "Preset 10".
        for (auto* name : { "Preset 10", "preset 2", "Preset 1", "Mix 1.5" })
            EXPECT_EQ (saveEffectPreset ("EQ", 3, name, valuesPreset ({ 1.0f })), "");

        // Only preset files directly inside count; hidden ones too, but no write's temporary.
        writeRaw ("EQ", "notes.txt", "x");
        writeRaw ("EQ", ".hidden.ondrelfxpreset", "{\"type\": 3, \"values\": [1]}");
        writeRaw ("EQ", ".abc_temp5eed.ondrelfxpreset", "{\"type\": 3, \"values\": [1]}");
        // A folder is not a preset, even with the right extension.
        root().getChildFile ("EQ").getChildFile ("sub.ondrelfxpreset").createDirectory();

        EXPECT_EQ (listEffectPresets ("EQ"), (juce::StringArray { ".hidden", "abc", "Mix 1.5", "Preset 1", "preset 2", "Preset 10" }));
        EXPECT_TRUE (listEffectPresets ("Nothing Here").isEmpty());
    }

    TEST_F (EffectPresets, AnUnnamedPresetIsRefused)
    {
        // Nothing is left once the slash, the colon and the spaces are gone. The refusal comes
        // before any folder is created.
        EXPECT_EQ (saveEffectPreset ("EQ", 3, "  /:  ", valuesPreset ({ 1.0f })), "The preset needs a name.");
        EXPECT_FALSE (root().exists());
    }

    TEST_F (EffectPresets, AWriteFailureNamesThePathAndKeepsTheOldFile)
    {
        ASSERT_EQ (saveEffectPreset ("EQ", 3, "Keep", valuesPreset ({ 1.0f })), "");
        const auto file = effectPresetFile ("EQ", "Keep");
        const auto before = file.loadFileAsString();

        // A folder where the preset file should be cannot be replaced.
        ASSERT_TRUE (effectPresetFile ("EQ", "Blocked").createDirectory());
        // The message has the full path on the first line and the reason on the second.
        EXPECT_EQ (saveEffectPreset ("EQ", 3, "Blocked", valuesPreset ({ 2.0f })),
                   "Cannot write \"" + effectPresetFile ("EQ", "Blocked").getFullPathName()
                       + "\".\nA folder stands where the file should be.");

        // A file where the effect folder should be.
        ASSERT_TRUE (root().getChildFile ("Gate").replaceWithText ("x"));
        EXPECT_EQ (saveEffectPreset ("Gate", 2, "A", valuesPreset ({ 1.0f })),
                   "Cannot write \"" + effectPresetFile ("Gate", "A").getFullPathName()
                       + "\".\nA file stands where the folder should be.");
        // The failed saves beside it must leave the existing preset as it was.
        EXPECT_EQ (file.loadFileAsString(), before);
    }

    TEST_F (EffectPresets, AWriteThatFailsOnTheDiskSaysWhyWhetherWaitedForOrToldAndListsNothingNew)
    {
        // Mounts a small file system at the effect's folder, so that a full disk can be produced
        // for real; where mounting is not possible the test is skipped.
        test::SmallFileSystem disk (effectPresetFolder ("EQ"), 64);
        if (! disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        // Saved before the disk is filled, so that the listing at the end has one good preset to
        // show.
        ASSERT_EQ (saveEffectPreset ("EQ", 3, "Kept", valuesPreset ({ 1.0f })), "");
        ASSERT_TRUE (disk.fill());

        // The folder is there: only the writer's own write can fail.
        const juce::String full = "\nThere is no space left on the disk.";
        EXPECT_EQ (saveEffectPreset ("EQ", 3, "Waited", valuesPreset ({ 2.0f })),
                   "Cannot write \"" + effectPresetFile ("EQ", "Waited").getFullPathName() + "\"." + full);

        // A start value that no save produces: success would be an empty string, so a callback
        // that never ran can be told apart.
        juce::String told = "not told";
        // With a callback, the empty result only means that the write was handed over; the failure
        // arrives through the callback.
        EXPECT_EQ (saveEffectPreset ("EQ", 3, "Told", valuesPreset ({ 2.0f }), [&told] (const juce::String& e) { told = e; }), "");
        ASSERT_TRUE (test::runMessageLoopUntilWritten());
        // Keeps the message loop running a little longer before the reported text is checked.
        test::runMessageLoopFor (20);
        EXPECT_EQ (told, "Cannot write \"" + effectPresetFile ("EQ", "Told").getFullPathName() + "\"." + full);

        // Neither failed save may leave a partial or temporary file that shows up as a preset.
        EXPECT_EQ (listEffectPresets ("EQ"), juce::StringArray ({ "Kept" }));
    }

    TEST_F (EffectPresets, ASaveWaitedForBehindABusyWriterIsWrittenNotReportedFailed)
    {
        // The writer is busy for a while with another write, as on a slow disk.
        DurableWriter::shared().run ([]
        {
            // Holds the shared writer for 400 ms, so the save below has to queue behind it. It
            // must wait for its own turn and result instead of giving up.
            juce::Thread::sleep (400);
            return true;
        });

        EXPECT_EQ (saveEffectPreset ("EQ", 3, "Busy", valuesPreset ({ 1.0f })), "");
        EXPECT_EQ (listEffectPresets ("EQ"), juce::StringArray ({ "Busy" }));
    }

    //==============================================================================
    class UnsafeNames : public EffectPresets, public ::testing::WithParamInterface<const char*> {};

    TEST_P (UnsafeNames, NeverLeaveThePresetFolders)
    {
        const juce::String name (GetParam());
        const auto folder = effectPresetFolder (name);
        // The parent must be the preset root itself: a name that kept its dots would lead to the
        // root or above it.
        EXPECT_EQ (folder.getParentDirectory(), root()) << name;
        EXPECT_EQ (folder.getFileName(), "_") << name;

        const auto file = effectPresetFile ("EQ", name);
        EXPECT_EQ (file, root().getChildFile ("EQ").getChildFile ("_.ondrelfxpreset")) << name;

        // Here the unsafe name is the effect's. An empty effect name is replaced by "_", whereas
        // an empty preset name is refused.
        ASSERT_EQ (saveEffectPreset (name, 5, "P", valuesPreset ({ 1.0f })), "");
        EXPECT_TRUE (root().getChildFile ("_").getChildFile ("P.ondrelfxpreset").existsAsFile());
        // One entry in the root shows that nothing was created beside "_"; the next check looks
        // where ".." would have led.
        EXPECT_EQ (root().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
        EXPECT_FALSE (base.getChildFile ("P.ondrelfxpreset").exists());
    }

    // Once slashes and backslashes are dropped, these names consist of dots and spaces or of
    // nothing at all.
    INSTANTIATE_TEST_SUITE_P (Table, UnsafeNames, ::testing::Values ("..", ".", " . . ", "...", "", "  ", "/..", "\\..\\.."));

    TEST_F (EffectPresets, AHomeLikeNameStaysAPlainFolderName)
    {
        // JUCE takes a path that starts with a tilde as absolute and expands it to a home folder.
        // The leading "./" keeps it an ordinary child.
        EXPECT_EQ (effectPresetFolder ("~"), root().getChildFile ("./~"));
        EXPECT_EQ (effectPresetFolder ("~"). getParentDirectory(), root());
        EXPECT_EQ (effectPresetFile ("EQ", "~root").getParentDirectory(), root().getChildFile ("EQ"));
    }

    //==============================================================================
    TEST_F (EffectPresets, LoadReadsWhatSaveWrote)
    {
        ASSERT_EQ (saveEffectPreset ("Compressor", 4, "Chat", valuesPreset ({ -24.0f, 0.1f, 1e-20f })), "");
        EffectPreset p;
        // Loading must replace the whole preset, so the old state has to disappear although the
        // file has none.
        p.state = "old";
        ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Chat", p));
        // Compared exactly: the text has to carry enough digits for 0.1f and 1e-20f to come back
        // as the same floats.
        EXPECT_EQ (p.values, (std::vector<float> { -24.0f, 0.1f, 1e-20f }));
        EXPECT_EQ (p.state, "");

        writeRaw ("Synth", "Both.ondrelfxpreset", "{\"type\": 99, \"state\": \"QQ==\", \"values\": [1, null, \"2.5\", true]}");
        ASSERT_TRUE (loadEffectPreset ("Synth", 99, "Both", p));
        EXPECT_EQ (p.state, "QQ==");
        // Entries that are not numbers are converted and keep their position: null becomes 0, the
        // text "2.5" becomes 2.5 and true becomes 1.
        EXPECT_EQ (p.values, (std::vector<float> { 1.0f, 0.0f, 2.5f, 1.0f }));
    }

    TEST_F (EffectPresets, ATypeBeyondTheIntRangeIsNoType)
    {
        // 2^32 + 4 wrapped to 4 when read unchecked: a preset of another kind was taken.
        for (const auto* type : { "4294967300", "1e300", "-1e300", "4.5e9" })
        {
            writeRaw ("Compressor", "Far.ondrelfxpreset", juce::String ("{\"type\": ") + type + ", \"values\": [1]}");
            EffectPreset p;
            p.values = { 7.0f };
            EXPECT_FALSE (loadEffectPreset ("Compressor", 4, "Far", p)) << type;
            // A refused type leaves the caller's preset untouched.
            EXPECT_EQ (p.values, std::vector<float> { 7.0f }) << type;
        }

        // A real number with a whole value is still accepted as a type.
        writeRaw ("Compressor", "Real.ondrelfxpreset", "{\"type\": 4.0, \"values\": [1]}");
        EffectPreset p;
        EXPECT_TRUE (loadEffectPreset ("Compressor", 4, "Real", p));
    }

    TEST_F (EffectPresets, ValuesBeyondFloatRangeLoadAsTheyAreSavedAgain)
    {
        constexpr auto largest = std::numeric_limits<float>::max();
        writeRaw ("Compressor", "Huge.ondrelfxpreset", "{\"type\": 4, \"values\": [1e39, -1e39, 1e999, 2.5, \"1e99999999999\"]}");

        EffectPreset p;
        ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Huge", p));
        // Values are limited to the largest float, about 3.4e38, with their sign kept. This also
        // holds for 1e999, which is too large even for a double.
        EXPECT_EQ (p.values, (std::vector<float> { largest, -largest, largest, 2.5f, largest }));

        // Saved and loaded again: the same values, none of them null.
        ASSERT_EQ (saveEffectPreset ("Compressor", 4, "Again", p), "");
        // JSON has no notation for infinity, and a null would load as 0 the next time.
        EXPECT_FALSE (effectPresetFile ("Compressor", "Again").loadFileAsString().contains ("null"));
        EffectPreset again;
        ASSERT_TRUE (loadEffectPreset ("Compressor", 4, "Again", again));
        EXPECT_EQ (again.values, p.values);
    }

    TEST_F (EffectPresets, ForAnEffectEachValueIsReadThroughItsParameter)
    {
        test::FakeEffect effect (4);   // "Fake": Threshold -60..0, Ratio 1..20, Toolbar, Mode 0..2, Key Source
        writeRaw ("Fake", "Huge.ondrelfxpreset", "{\"type\": 4, \"values\": [1e39, -1e39, 1e999, 2.5, null, 1e39]}");

        EffectPreset p;
        // This overload takes the folder name and the type from the effect.
        ASSERT_TRUE (loadEffectPreset (effect, "Huge", p));
        // 1e39 stops at the Threshold maximum of 0, -1e39 at the Ratio minimum of 1, and 2.5 at
        // the Mode maximum of 2. The sixth value has no parameter, so only the float range limits
        // it.
        EXPECT_EQ (p.values, (std::vector<float> { 0.0f, 1.0f, 0.0f, 2.0f, 0.0f, std::numeric_limits<float>::max() }));

        ASSERT_EQ (saveEffectPreset ("Fake", 4, "Again", p), "");
        EffectPreset again;
        ASSERT_TRUE (loadEffectPreset (effect, "Again", again));
        // Reading limited values through the same parameters must not change them again.
        EXPECT_EQ (again.values, p.values);

        // Another kind of preset under the effect's name is not its own.
        writeRaw ("Fake", "Other.ondrelfxpreset", "{\"type\": 5, \"values\": [1]}");
        EXPECT_FALSE (loadEffectPreset (effect, "Other", p));
    }

    // A file that must not load, and what the attempt does to the caller's preset.
    struct BadFileRow
    {
        const char* text;
        bool cleared;   // the payload is cleared (right type, nothing in it)
    };

    class BadPresetFiles : public EffectPresets, public ::testing::WithParamInterface<BadFileRow> {};

    TEST_P (BadPresetFiles, LoadAsFalse)
    {
        writeRaw ("Gate", "Bad.ondrelfxpreset", GetParam().text);
        EffectPreset p;
        // Filled beforehand, so that an untouched preset can be told from a cleared one.
        p.values = { 7.0f };
        p.state = "keep";

        EXPECT_FALSE (loadEffectPreset ("Gate", 2, "Bad", p));

        if (GetParam().cleared)
        {
            EXPECT_TRUE (p.values.empty());
            EXPECT_EQ (p.state, "");
        }
        else
        {
            EXPECT_EQ (p.values, std::vector<float> { 7.0f });
            EXPECT_EQ (p.state, "keep");
        }
    }

    // The first five fail before a matching type has been found, so the preset stays as it was.
    // The last three have the right type, so the old payload is already gone when no usable
    // content turns up.
    INSTANTIATE_TEST_SUITE_P (Table, BadPresetFiles, ::testing::Values (
        BadFileRow { "{\"type\": 4, \"values\": [1, 2]}", false },   // a Compressor preset in a Gate
        BadFileRow { "{\"values\": [1, 2]}", false },                // no type
        BadFileRow { "[2, 1]", false },
        BadFileRow { "{\"type\": 2, \"values\": [1, 2", false },
        BadFileRow { "", false },
        BadFileRow { "{\"type\": 2, \"values\": []}", true },
        BadFileRow { "{\"type\": 2, \"values\": 5}", true },
        BadFileRow { "{\"type\": 2}", true }));

    TEST_F (EffectPresets, DeeplyNestedJsonIsRefusedWithoutParsing)
    {
        // The outer object counts as one level, hence depth - 1 brackets: nested (256) is the
        // object plus 255 arrays.
        const auto nested = [] (int depth)
        {
            return "{\"type\": 2, \"values\": [1], \"x\": " + juce::String::repeatedString ("[", depth - 1)
                   + juce::String::repeatedString ("]", depth - 1) + "}";
        };

        // A parser that recurses for each bracket could run out of stack here, so the depth has to
        // be checked on the text first.
        writeRaw ("Gate", "Deep.ondrelfxpreset", nested (100000));
        EffectPreset p;
        EXPECT_FALSE (loadEffectPreset ("Gate", 2, "Deep", p));

        // 256 levels are the most that is accepted, and the unknown key "x" does no harm.
        writeRaw ("Gate", "Edge.ondrelfxpreset", nested (256));
        EXPECT_TRUE (loadEffectPreset ("Gate", 2, "Edge", p));

        writeRaw ("Gate", "Over.ondrelfxpreset", nested (257));
        EXPECT_FALSE (loadEffectPreset ("Gate", 2, "Over", p));

        // Brackets inside strings are text, not nesting.
        juce::var v;
        // The escaped quote must not end the string for the nesting check either. It counts as one
        // character, which gives 1000 + 1 below.
        EXPECT_TRUE (parsePresetJson ("{\"s\": \"" + juce::String::repeatedString ("[", 1000) + "\\\"\"}", v));
        EXPECT_EQ (v["s"].toString().length(), 1001);
    }

    TEST_F (EffectPresets, APipeInPlaceOfAPresetIsRefusedNotWaitedOn)
    {
        writeRaw ("Gate", "Other.ondrelfxpreset", "{\"type\": 2, \"values\": [1]}");
        const auto pipe = root().getChildFile ("Gate").getChildFile ("Pipe.ondrelfxpreset");
        // Opening a pipe for reading normally blocks until someone opens it for writing, and
        // nobody does here. The loader has to notice that it is no regular file, or this test
        // would hang.
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

        EffectPreset p;
        EXPECT_FALSE (loadEffectPreset ("Gate", 2, "Pipe", p));
    }

    //==============================================================================
    TEST_F (EffectPresets, RenameAndDelete)
    {
        ASSERT_EQ (saveEffectPreset ("EQ", 3, "A", valuesPreset ({ 1.0f })), "");
        // Renaming to the same name succeeds and must not lose the file.
        EXPECT_TRUE (renameEffectPreset ("EQ", "A", "A"));
        EXPECT_TRUE (renameEffectPreset ("EQ", "A", "a"));   // letter case only
        EXPECT_EQ (listEffectPresets ("EQ"), juce::StringArray { "a" });
        EXPECT_FALSE (renameEffectPreset ("EQ", "missing", "b"));
        // The new name is empty once it has been made legal, so the rename is refused and "a"
        // stays.
        EXPECT_FALSE (renameEffectPreset ("EQ", "a", " / "));
        EXPECT_TRUE (renameEffectPreset ("EQ", "a", ".."));
        EXPECT_EQ (listEffectPresets ("EQ"), juce::StringArray { "_" });   // ".." names "_"

        ASSERT_EQ (saveEffectPreset ("EQ", 3, "B", valuesPreset ({ 2.0f })), "");
        EXPECT_TRUE (renameEffectPreset ("EQ", "_", "B"));   // replaces
        EXPECT_EQ (listEffectPresets ("EQ"), juce::StringArray { "B" });
        EffectPreset p;
        ASSERT_TRUE (loadEffectPreset ("EQ", 3, "B", p));
        // The value 1 belongs to the preset that was renamed; the former B held 2.
        EXPECT_EQ (p.values, std::vector<float> { 1.0f });

        EXPECT_TRUE (deleteEffectPreset ("EQ", "B"));
        EXPECT_TRUE (deleteEffectPreset ("EQ", "B"));   // nothing left: still true
        // A folder with content in the preset's place is not removed, and the call reports
        // failure.
        ASSERT_TRUE (effectPresetFile ("EQ", "Dir").createDirectory());
        ASSERT_TRUE (effectPresetFile ("EQ", "Dir").getChildFile ("x").replaceWithText ("x"));
        EXPECT_FALSE (deleteEffectPreset ("EQ", "Dir"));
    }

    TEST_F (EffectPresets, ShowInExplorerOpensThePresetFolderAsOneArgument)
    {
        juce::StringArray launched;
        // The replacement records the arguments instead of starting a program. It refers to the
        // local list, so the previous launcher must be restored before the test ends.
        auto previous = setShellLauncher ([&] (const juce::StringArray& a) { launched = a; return true; });

        EXPECT_TRUE (showEffectPresetFolder ("Odd \"Plug\"; $(x)"));
        // The path is one list element of its own, so spaces, the semicolon and the $(x) in it
        // need no quoting.
        EXPECT_EQ (launched, (juce::StringArray { "xdg-open", effectPresetFolder ("Odd \"Plug\"; $(x)").getFullPathName() }));
        // Showing the folder creates it if needed, unlike effectPresetFolder, which only names it.
        EXPECT_TRUE (effectPresetFolder ("Odd \"Plug\"; $(x)").isDirectory());

        setShellLauncher (std::move (previous));
    }

    //==============================================================================
    TEST_F (EffectPresets, OldChainPresetsMoveOncePerRun)
    {
        // Listing "FX Chain" copies presets of type 37 over from "Channel Strip". Strip has
        // another type and Broken does not parse, so both are passed over.
        writeRaw ("Channel Strip", "Radio.ondrelfxpreset", "{\"type\": 37, \"values\": [1]}");
        writeRaw ("Channel Strip", "Strip.ondrelfxpreset", "{\"type\": 42, \"values\": [2]}");
        writeRaw ("Channel Strip", "Broken.ondrelfxpreset", "{\"type\": 37, ");
        writeRaw ("Channel Strip", "Mine.ondrelfxpreset", "{\"type\": 37, \"values\": [3]}");
        writeRaw ("FX Chain", "Mine.ondrelfxpreset", "{\"type\": 37, \"values\": [4]}");

        EXPECT_EQ (listEffectPresets ("FX Chain"), (juce::StringArray { "Mine", "Radio" }));
        // A preset that already exists in the target wins over the old one of the same name.
        EXPECT_EQ (effectPresetFile ("FX Chain", "Mine").loadFileAsString(), "{\"type\": 37, \"values\": [4]}");
        EXPECT_TRUE (effectPresetFile ("Channel Strip", "Radio").existsAsFile());   // the source stays

        // The source of Radio still exists, so a second migration would bring the deleted preset
        // back. It must not run again for this base folder.
        ASSERT_TRUE (deleteEffectPreset ("FX Chain", "Radio"));
        EXPECT_EQ (listEffectPresets ("FX Chain"), juce::StringArray { "Mine" });

        // Another base folder migrates again.
        const auto other = base.getChildFile ("other");
        // Lies inside the first base folder, so TearDown removes it as well.
        presetBaseFolder() = other;
        writeRaw ("Channel Strip", "Radio.ondrelfxpreset", "{\"type\": 37, \"values\": [1]}");
        EXPECT_EQ (listEffectPresets ("FX Chain"), juce::StringArray { "Radio" });
        EXPECT_TRUE (listEffectPresets ("fx chain").isEmpty());   // the name is compared exactly
    }
}
