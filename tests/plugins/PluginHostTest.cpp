/*
 * Checks PluginHost through its public calls, against files in a temporary home folder and with
 * made-up plug-in descriptions. A test usually makes a host, feeds descriptions into its known
 * list and runs the message loop until the host's change message shows that ids and visible sets
 * were rebuilt. Preference setters, by contrast, are checked straight after the call. Files arrive
 * later still, through the shared DurableWriter, so a test that looks at the disk first waits for
 * the writer, while a second host made on the same folder shows what a restart would find.
 */
#include "core/AppFolders.h"
#include "effects/framework/EffectRegistry.h"
#include "platform/DiskSync.h"
#include "platform/DurableWriter.h"
#include "platform/PluginFolders.h"
#include "plugins/PluginHost.h"

#include "MessageLoop.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace ondrel;

// The identifier string that ids are hashed from is built by JUCE out of the format, the name, a
// hash of the file and the uid. Two descriptions with the same name therefore need different uids
// to count as two plug-ins, and category or version can change without changing the identifier.
juce::PluginDescription description (const juce::String& name, bool instrument = false, int uid = 1)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = "Maker";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/plugins/" + name + ".vst3";
    d.uniqueId = d.deprecatedUid = uid;
    d.isInstrument = instrument;
    d.numInputChannels = instrument ? 0 : 2;
    d.numOutputChannels = 2;
    d.category = instrument ? "Instrument|Synth" : "Fx|Reverb";
    return d;
}

/** Counts the host's change messages. */
struct ChangeCounter final : juce::ChangeListener
{
    // The broadcaster must outlive the counter, because the destructor unregisters from it. The
    // tests get this by declaring the counter after the host.
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : source (b) { source.addChangeListener (this); }
    ~ChangeCounter() override { source.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Runs the message loop until a change message came (or a while without one). */
    bool arrived (int timeoutMs = 2000)
    {
        // Compares with the count at the end of the last wait, not with the count now, so a
        // message that came in between satisfies this call at once. With count 1 and seen 0 it
        // returns true without waiting; a second call then needs count to reach 2.
        const int before = seen;
        test::runMessageLoopUntil ([&] { return count > before; }, timeoutMs);
        seen = count;
        return count > before;
    }

    juce::ChangeBroadcaster& source;
    int count = 0, seen = 0;
};

// Fixture that makes hosts on the temporary home. Tests that need several hosts, or files in place
// before loading, call makeHost() themselves; host() serves those for which one is enough.
class PluginHostTest : public test::TempHomeTest
{
protected:
    // Loading happens here, so a test that prepares files for the host to read must write them
    // before this call.
    std::unique_ptr<PluginHost> makeHost()
    {
        auto host = std::make_unique<PluginHost> (PluginHost::Options());
        host->ensureLoaded();
        return host;
    }

    /** Adds descriptions to the host's list and waits until the host has rebuilt. */
    static void addToList (PluginHost& host, std::initializer_list<juce::PluginDescription> types)
    {
        // Listens to the host and not to the known list: the list's own message only starts the
        // rebuild, and ids looked up before the host's message could still be the old ones.
        ChangeCounter changes (host);
        for (const auto& t : types)
            host.knownList().addType (t);
        // A failed ASSERT returns from this helper only, which is why it has to be void. The
        // calling test is marked as failed but carries on.
        ASSERT_TRUE (changes.arrived());
    }

    // Goes through the host's own lookup instead of hashing the identifier, so it also gives the
    // right id for a plug-in that was moved on because its hash id was taken.
    static int idOf (const PluginHost& host, const juce::PluginDescription& d)
    {
        return host.idForIdentifier (d.createIdentifierString());
    }

    juce::File folder() const { return familyDataFolder(); }

    /** One host for the test, made on first use. */
    PluginHost* host()
    {
        if (shared == nullptr)
            shared = makeHost();
        return shared.get();
    }

    std::unique_ptr<PluginHost> shared;
};

//==============================================================================
TEST_F (PluginHostTest, AFirstStartHasTheDefaultsNoPlugInsAndWritesNothing)
{
    auto host = makeHost();
    EXPECT_TRUE (host->isLoaded());
    EXPECT_EQ (host->folder(), folder());
    EXPECT_EQ (host->formatFilter(), 0);
    EXPECT_EQ (host->prefer(), 0);
    EXPECT_EQ (host->menuView(), 1);
    EXPECT_TRUE (host->groupBuiltIn());
    EXPECT_TRUE (host->idMap().empty());
    EXPECT_TRUE (host->visibleEffectIds().empty() && host->visibleInstrumentIds().empty());
    // The id lies in the plug-in range, being the one the string "abc" hashes to, but no listed
    // plug-in has it. Its name is then an empty string.
    EXPECT_FALSE (host->isKnownId (0x400F4046));
    EXPECT_EQ (host->nameForId (0x400F4046), "");
    EXPECT_EQ (host->formatManager().getNumFormats(), 1);
    EXPECT_EQ (host->formatManager().getFormat (0)->getName(), "VST3");
    // A missing list file is an ordinary first start and no problem to report. An existing but
    // empty one is reported, as the table of bad files below shows.
    EXPECT_EQ (host->takeListProblem(), "");
    EXPECT_FALSE (host->knownListFile().exists());
    EXPECT_FALSE (host->prefsFile().exists());
}

TEST_F (PluginHostTest, TheProgramsHostGivesAPlugInTenSecondsToAnswerItsPrepareAndGuardsTheProcess)
{
    // Every test host sets a limit of its own; the program's keeps the shipped one.
    EXPECT_EQ (PluginHost::Options().answerLimitMs, 10000);
    EXPECT_EQ (PluginHost::instance().answerLimitMs(), 10000);
    // Off in default options, so the hosts from makeHost() leave it off too.
    EXPECT_FALSE (PluginHost::Options().guardsProcess);
}

TEST_F (PluginHostTest, TheSearchPathIsTheUsersFolderThenTheSystemOnesWhichATestRunReplaces)
{
    // The standard system folders, and the test run's own in their place.
    const auto home = tempHome.home();
    // Kept so that the run's own folders can be put back; the checks further down compare against
    // them.
    const auto ownSystem = systemVst3Folders();
    setSystemVst3Folders (std::nullopt);
    // EXPECT and not ASSERT: a mismatch must not leave the test before the next statement restores
    // the run's folders, or later tests would work with the machine's real ones.
    EXPECT_EQ (PluginHost::vst3SearchPath().toString(),
               home.getChildFile (".vst3").getFullPathName() + ";/usr/lib/vst3;/usr/local/lib/vst3");
    setSystemVst3Folders (ownSystem);
    ASSERT_EQ (ownSystem.size(), 1);
    // Being outside /usr, the replacement keeps the plug-ins installed on the machine out of the
    // test's search path.
    EXPECT_FALSE (ownSystem[0].isAChildOf (juce::File ("/usr")));
    EXPECT_EQ (PluginHost::vst3SearchPath().toString(),
               home.getChildFile (".vst3").getFullPathName() + ";" + ownSystem[0].getFullPathName());

    // The host's VST3 format searches the same folders (the manager's scans take them).
    auto host = makeHost();
    ASSERT_EQ (host->formatManager().getNumFormats(), 1);
    EXPECT_EQ (host->formatManager().getFormat (0)->getDefaultLocationsToSearch().toString(),
               PluginHost::vst3SearchPath().toString());
}

TEST_F (PluginHostTest, AnUnknownIdMakesNoEffectAndSaysWhy)
{
    auto host = makeHost();
    bool called = false;
    host->createEffectAsync (0x40001234, [&] (std::unique_ptr<InsertEffect> effect, juce::String text)
    {
        called = true;
        EXPECT_EQ (effect, nullptr);
        EXPECT_EQ (text, "Plug-In is not in the known list (rescan in Setup > Plug-Ins).");
    });
    // The message loop was not run in between, so the refusal has to arrive within the call
    // itself. The callback also writes to a local by reference, which a later call would no longer
    // find.
    EXPECT_TRUE (called);
    // Asking without a callback must be harmless for an unknown id as well.
    host->createEffectAsync (0x40001234, nullptr);
}

TEST_F (PluginHostTest, TheListsChangeRebuildsIdsWritesTheListAndTellsTheListeners)
{
    auto host = makeHost();
    const auto reverb = description ("Plate");
    const auto synth = description ("Sine", true);
    addToList (*host, { reverb, synth });

    const auto reverbId = idOf (*host, reverb);
    // With no collision in the list, the id is the plain hash id of the identifier, the same on
    // each start whatever else is listed.
    EXPECT_EQ (reverbId, PluginIds::hashIdOf (reverb.createIdentifierString()));
    EXPECT_TRUE (host->isKnownId (reverbId));
    EXPECT_EQ (host->nameForId (reverbId), "Plate");
    EXPECT_EQ (host->visibleEffectIds(), (std::set<int> { reverbId }));
    // The instrument flag alone separates the two here: Sine goes to the instruments and Plate to
    // the effects, and neither is in both sets.
    EXPECT_EQ (host->visibleInstrumentIds(), (std::set<int> { idOf (*host, synth) }));
    juce::PluginDescription out;
    EXPECT_TRUE (host->getDescription (reverbId, out));
    EXPECT_EQ (out.name, "Plate");
    EXPECT_FALSE (host->getDescription (reverbId + 7, out));

    // The list's file came with the change (through the writer), and a new host reads the
    // same ids from it.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    const auto xml = juce::parseXML (host->knownListFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KNOWNPLUGINS"));
    auto again = makeHost();
    EXPECT_EQ (again->idMap().size(), 2u);
    EXPECT_EQ (again->nameForId (reverbId), "Plate");
    EXPECT_EQ (again->automaticCategory (reverb), "Reverb");
}

// Atomic because syncs are reported from the writer's thread while the test reads the count on its
// own.
std::atomic<int> listSyncs { 0 };
// Matches any file whose name contains "KnownPlugins", so a temporary named after the list counts
// as well. Folder syncs are left out.
void countListSyncs (const juce::File& path, bool folder, bool)
{
    if (! folder && path.getFileName().contains ("KnownPlugins"))
        ++listSyncs;
}

TEST_F (PluginHostTest, APlugInJustScannedIsKnownToANewHostWhileTheListIsStillOnItsWayToASlowDisk)
{
    // Every sync waits 2 s: the list's first write runs, its temporary not yet synced nor
    // the file there, when a new host reads the list, as a restart right after a scan does.
    listSyncs = 0;
    setDiskSyncObserver (countListSyncs);
    setExtraDiskSyncDelay (2000);
    const struct Restore
    {
        // Resets the process-wide delay and observer even when an ASSERT leaves the test early.
        // Declared before the hosts, it is destroyed after them, so they still go away under the
        // slow disk.
        ~Restore() { setExtraDiskSyncDelay (0); setDiskSyncObserver (nullptr); }
    } restore;

    auto host = makeHost();
    const auto plate = description ("Plate");
    addToList (*host, { plate });
    ASSERT_TRUE (DurableWriter::shared().isWriting (host->knownListFile()));
    ASSERT_EQ (DurableWriter::shared().pending(), 1) << "only the list's write, none waiting behind it";
    // Sleeping blocks this thread, so no messages are handled meanwhile. 200 ms is enough for the
    // writer to start and far below the 2000 ms its first sync takes.
    juce::Thread::sleep (200);   // the writer has taken it up and waits in its first sync

    // Together with the missing file below, this proves the test is inside the window it means to
    // check. Without it, a slow machine could let the file be finished and the test would pass for
    // the wrong reason.
    ASSERT_EQ (listSyncs.load(), 0) << "the machine was too slow for this test's timing";
    ASSERT_FALSE (host->knownListFile().exists());
    // Nothing exists at the list's path yet, so the new host cannot have read the plug-in from
    // there; it has to be given the contents that are still being written.
    auto again = makeHost();
    EXPECT_TRUE (again->isKnownId (idOf (*host, plate))) << "the plug-in just scanned is missing from the list";
    EXPECT_EQ (again->nameForId (idOf (*host, plate)), "Plate");
    // A longer limit than usual, since each sync of the outstanding writes still takes 2 s.
    ASSERT_TRUE (test::runMessageLoopUntilWritten (20000));
}

TEST_F (PluginHostTest, IdentifiersWithEqualLow30BitsGiveTheLaterOneTheNextId)
{
    // Names that differ in "bA" against "a\u00a6", and files whose 32-bit hashes agree
    // ("Aa" against "BB"): identifier strings with the same hashCode64.
    auto first = description ("xbAx");
    auto twin = description (juce::String::fromUTF8 ("xa\xc2\xa6x"));
    // The paths must differ, because JUCE's list treats the same file with the same uid as one
    // plug-in and would replace the first. Their hashes must agree, because the hash is part of
    // the identifier: "Aa" gives 65*31+97 = 2112 and "BB" gives 66*31+66 = 2112.
    first.fileOrIdentifier = "/plugins/Aa.vst3";
    twin.fileOrIdentifier = "/plugins/BB.vst3";
    // The whole test rests on this collision. Should the identifier's layout or the hash ever
    // change, it stops here and does not go on to compare two unrelated ids.
    ASSERT_EQ (first.createIdentifierString().hashCode64(), twin.createIdentifierString().hashCode64());
    addToList (*host (), { first, twin });

    // The one earlier in the list's order keeps the hash id.
    const auto types = host()->knownList().getTypes();
    // The order is read back from the list, as it need not be the order in which the types were
    // added.
    ASSERT_EQ (types.size(), 2);
    const auto base = PluginIds::hashIdOf (first.createIdentifierString());
    EXPECT_EQ (idOf (*host(), types[0]), base);
    EXPECT_EQ (idOf (*host(), types[1]), base + 1);
}

TEST_F (PluginHostTest, PreferAndFormatFilterChooseTheVisibleDuplicates)
{
    auto host = makeHost();
    const auto v1 = description ("Verb", false, 1);
    const auto v2 = description ("Verb", false, 2);
    addToList (*host, { v1, v2 });
    // Which of the two gets the higher id depends on their hashes, so the test works it out and
    // assumes nothing about uid 2.
    const auto high = std::max (idOf (*host, v1), idOf (*host, v2));

    ChangeCounter changes (*host);
    EXPECT_EQ (host->visibleEffectIds().size(), 2u);
    // Value 2 prefers VST3 and leaves one plug-in per maker and name, the one with the higher id.
    // The sets are right as soon as the setter returns; only the change message waits for the
    // message loop.
    host->setPrefer (2);
    EXPECT_EQ (host->visibleEffectIds(), (std::set<int> { high }));
    host->setPrefer (0);
    EXPECT_EQ (host->visibleEffectIds().size(), 2u);
    // Value 1 lets only AudioUnit through, which hides both plug-ins, and 2 lets only VST3
    // through, which brings both back.
    host->setFormatFilter (1);
    EXPECT_TRUE (host->visibleEffectIds().empty());
    host->setFormatFilter (2);
    EXPECT_EQ (host->visibleEffectIds().size(), 2u);
    EXPECT_TRUE (changes.arrived());
}

TEST_F (PluginHostTest, ADisabledPlugInKeepsItsIdAndIsInNeitherVisibleSet)
{
    auto host = makeHost();
    const auto synth = description ("Sine", true);
    addToList (*host, { synth });
    const auto id = idOf (*host, synth);

    host->setEnabled (synth, false);
    EXPECT_FALSE (host->isEnabled (synth));
    // Disabling affects visibility only. The id stays known, so whatever refers to the plug-in by
    // id can still be resolved.
    EXPECT_TRUE (host->isKnownId (id));
    EXPECT_FALSE (host->isVisibleId (id));
    EXPECT_TRUE (host->visibleInstrumentIds().empty());

    host->setEnabled (synth, true);
    EXPECT_TRUE (host->isVisibleId (id));
}

TEST_F (PluginHostTest, CategoryOverridesReplaceTheAutomaticCategoryUntilCleared)
{
    auto host = makeHost();
    const auto reverb = description ("Plate");
    // The plug-in was never added to the known list: categories are worked out from the
    // description itself.
    EXPECT_EQ (host->categoryFor (reverb), "Reverb");
    host->setCategory (reverb, "Delay");
    EXPECT_TRUE (host->hasCategoryOverride (reverb));
    EXPECT_EQ (host->categoryFor (reverb), "Delay");
    // An empty text removes the override; it does not store an empty category.
    host->setCategory (reverb, "");
    EXPECT_FALSE (host->hasCategoryOverride (reverb));
    EXPECT_EQ (host->categoryFor (reverb), "Reverb");

    // A VST3 text's channel word is no kind; the same text of another format keeps it.
    auto gate = description ("Zorblat");
    gate.category = "Fx|Dynamics|Mono";
    EXPECT_EQ (host->categoryFor (gate), "Dynamics");
    // For VST3 the word "Mono" is passed over and "Dynamics" decides. For another format "Mono"
    // counts and gives "Utility". The format is part of the identifier, so the second lookup is
    // for a different plug-in, not a repeat of the first.
    gate.pluginFormatName = "AudioUnit";
    EXPECT_EQ (host->categoryFor (gate), "Utility");
}

TEST_F (PluginHostTest, TheAutomaticCategoryIsKeptUntilTheKnownListChanges)
{
    auto host = makeHost();
    auto plate = description ("Plate");
    addToList (*host, { plate });
    EXPECT_EQ (host->categoryFor (plate), "Reverb");

    // A rescan finds the plug-in with another category text: the list changes, and so
    // does the category, in the menus' lookups by id as for the description itself.
    plate.category = "Fx|Delay";
    ChangeCounter changes (*host);
    // Clearing first is needed: JUCE overwrites an entry with the same file and uid in place
    // without sending a change message, and the wait below would time out. The identifier stays
    // the same, so a category remembered under it has to be dropped when the list changes.
    host->knownList().clear();
    host->knownList().addType (plate);
    ASSERT_TRUE (changes.arrived());
    EXPECT_EQ (host->categoryFor (plate), "Delay");
    EXPECT_EQ (host->categoryFor (host->idMap().at (idOf (*host, plate))), "Delay");

    // The user's category wins at once, and leaving it gives the automatic one back.
    host->setCategory (plate, "Utility");
    EXPECT_EQ (host->categoryFor (plate), "Utility");
    host->setCategory (plate, {});
    EXPECT_EQ (host->categoryFor (plate), "Delay");
}

TEST_F (PluginHostTest, RecentEffectsKeepFiveNewestFirstWithoutRepeats)
{
    auto host = makeHost();
    const auto plate = description ("Plate");
    addToList (*host, { plate });
    ChangeCounter changes (*host);

    // Built-in effects count from id 2 on, so 0, 1 and negative ids are ignored, as is an id in
    // the plug-in range that is not listed. An ignored id neither sends a change message nor
    // writes the preferences.
    host->noteRecent (0);
    host->noteRecent (1);
    host->noteRecent (-5);
    host->noteRecent (0x40000001);   // not a known plug-in
    EXPECT_TRUE (host->recentKeys().isEmpty());
    EXPECT_FALSE (changes.arrived (200));
    EXPECT_FALSE (host->prefsFile().exists());

    // Six ids for five places: noting 7 pushes out 2, the oldest.
    for (int id : { 2, 3, 4, 5, 6, 7 })
        host->noteRecent (id);
    EXPECT_EQ (host->recentKeys(), (juce::StringArray { "b:7", "b:6", "b:5", "b:4", "b:3" }));

    // Moving 4 to the front gives 4, 7, 6, 5, 3. The plug-in then takes the first place and 3
    // drops off the end. Its key holds the identifier string and not the id, which can shift with
    // the list's order when hashes collide.
    host->noteRecent (4);
    host->noteRecent (idOf (*host, plate));
    EXPECT_EQ (host->recentKeys(), (juce::StringArray { "p:" + plate.createIdentifierString(), "b:4", "b:7", "b:6", "b:5" }));
    EXPECT_EQ (host->recentBuiltInIds(), (std::vector<int> { 4, 7, 6, 5 }));
    EXPECT_TRUE (changes.arrived());
}

TEST_F (PluginHostTest, ABuiltInRecentKeyWithoutDigitsGivesZero)
{
    folder().createDirectory();
    // Keys read from a file are not checked as noteRecent() checks ids. The number is taken from
    // the leading digits: "abc" has none and gives 0, "12x" gives 12.
    folder().getChildFile ("PluginPrefs.xml")
        .replaceWithText ("<PluginPrefs><Recent key=\"b:abc\"/><Recent key=\"b:12x\"/></PluginPrefs>");
    auto host = makeHost();
    EXPECT_EQ (host->recentBuiltInIds(), (std::vector<int> { 0, 12 }));
}

TEST_F (PluginHostTest, EveryPreferenceIsReadBackByANewHostFromAFileInTheWritersOrder)
{
    const auto plate = description ("Plate");
    const auto sine = description ("Sine", true);
    {
        // This host is gone before the next one is made, and the test does not wait for the writer
        // in between, so the settings must reach the new host even if they are still on their way
        // to the disk.
        auto host = makeHost();
        addToList (*host, { plate, sine });
        host->setFormatFilter (2);
        host->setPrefer (2);
        host->setMenuView (0);
        host->setGroupBuiltIn (false);
        host->setEnabled (sine, false);
        host->setCategory (plate, "Delay");
        host->noteRecent (5);
        host->noteRecent (idOf (*host, plate));
    }

    auto host = makeHost();
    EXPECT_EQ (host->formatFilter(), 2);
    EXPECT_EQ (host->prefer(), 2);
    EXPECT_EQ (host->menuView(), 0);
    EXPECT_FALSE (host->groupBuiltIn());
    EXPECT_FALSE (host->isEnabled (sine));
    EXPECT_FALSE (host->isVisibleId (idOf (*host, sine)));
    EXPECT_EQ (host->categoryFor (plate), "Delay");
    EXPECT_EQ (host->recentKeys(), (juce::StringArray { "p:" + plate.createIdentifierString(), "b:5" }));

    // The framework's default text: the declaration, CRLF line ends, and the elements in
    // the writer's order, once the file writer has written it.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    const auto text = host->prefsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // The second host changed nothing, so equal text means that reading the preferences and
    // turning them into XML again loses nothing and keeps the order.
    EXPECT_EQ (text, host->prefs().toXml()->toString());
    // Once each CRLF is removed, any line feed left over would be a bare one.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray attributes, children;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    for (const auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    EXPECT_EQ (attributes, (juce::StringArray { "formatFilter", "prefer", "menuView", "groupBuiltIn" }));
    EXPECT_EQ (children, (juce::StringArray { "Disabled", "Category", "Recent", "Recent" }));
}

//==============================================================================
struct BadFileRow
{
    // "what" only labels failures. "text" becomes the whole content of both the list and the
    // preferences file.
    const char* what;
    const char* text;
};

// WithParamInterface and not TestWithParam, because PluginHostTest already brings in gtest's Test
// class and a second copy of it would be ambiguous.
class PluginHostBadFiles : public PluginHostTest, public ::testing::WithParamInterface<BadFileRow>
{
};

TEST_P (PluginHostBadFiles, AreKeptAsideAndTheHostStartsEmptyWithTheDefaults)
{
    const auto good = description ("Plate");
    {
        auto host = makeHost();
        addToList (*host, { good });
        // Differs from the default 1, so finding 1 again later proves that the old preference was
        // not used.
        host->setMenuView (0);
    }
    // Its files on the disk (the file writer writes them) before they are spoilt below.
    ASSERT_TRUE (test::runMessageLoopUntilWritten());

    const auto text = juce::String::fromUTF8 (GetParam().text);
    for (const auto* name : { "KnownPlugins.xml", "PluginPrefs.xml" })
    {
        const auto file = folder().getChildFile (name);
        // The "\n" argument keeps the line ends as they are; JUCE's default would turn them into
        // CRLF and the comparison with the copies kept aside would fail. create() makes sure that
        // the empty row is a file of no bytes and not a missing one.
        ASSERT_TRUE (file.deleteFile() && file.create() && file.appendText (text, false, false, "\n"));
    }

    auto host = makeHost();
    EXPECT_TRUE (host->idMap().empty()) << GetParam().what;
    EXPECT_EQ (host->knownList().getNumTypes(), 0);
    EXPECT_EQ (host->menuView(), 1);
    // Taking the message also clears it, so the user is told once and the second call gives an
    // empty text.
    EXPECT_EQ (host->takeListProblem(), "The plug-in list could not be read; scan again.");
    EXPECT_EQ (host->takeListProblem(), "");

    // Nothing was written over them: both are kept aside as they were.
    EXPECT_FALSE (host->knownListFile().exists());
    EXPECT_FALSE (host->prefsFile().exists());
    EXPECT_EQ (folder().getChildFile ("KnownPlugins.unreadable.xml").loadFileAsString(), text);
    EXPECT_EQ (folder().getChildFile ("PluginPrefs.unreadable.xml").loadFileAsString(), text);

    // The next write makes new files beside them.
    host->setMenuView (0);
    addToList (*host, { good });
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    EXPECT_TRUE (host->prefsFile().existsAsFile());
    EXPECT_TRUE (host->knownListFile().existsAsFile());
    EXPECT_EQ (folder().getChildFile ("PluginPrefs.unreadable.xml").loadFileAsString(), text);
}

// The last row is well-formed XML that still has to be refused, since its root element belongs to
// neither file.
INSTANTIATE_TEST_SUITE_P (Table, PluginHostBadFiles, ::testing::Values (
    BadFileRow { "truncated", "<?xml version=\"1.0\"?>\n<KNOWNPLUGINS>\n  <PLUGIN name=\"Pla" },
    BadFileRow { "not XML", "just some text" },
    BadFileRow { "empty", "" },
    BadFileRow { "wrong root", "<?xml version=\"1.0\"?>\n<SOMETHING/>" }));

TEST_F (PluginHostTest, AnUnreadableFileKeptAsideBeforeLeavesTheEarlierCopyAlone)
{
    folder().createDirectory();
    folder().getChildFile ("PluginPrefs.unreadable.xml").replaceWithText ("earlier");
    folder().getChildFile ("PluginPrefs.xml").replaceWithText ("later");
    ASSERT_TRUE (folder().getChildFile ("PluginPrefs.xml").existsAsFile());
    auto host = makeHost();
    EXPECT_EQ (folder().getChildFile ("PluginPrefs.unreadable.xml").loadFileAsString(), "earlier");
    EXPECT_EQ (folder().getChildFile ("PluginPrefs.unreadable(2).xml").loadFileAsString(), "later");
    // Only an unreadable list sets this message; unreadable preferences fall back to the defaults
    // without it.
    EXPECT_EQ (host->takeListProblem(), "");
}

//==============================================================================
TEST_F (PluginHostTest, TheProcessHostNamesPlugInsToTheRegistryButMakesThemOnlyAsynchronously)
{
    // The process-wide host is asked for first, as the registry's plug-in hooks are expected to be
    // set once it exists.
    auto& host = PluginHost::instance();
    EXPECT_EQ (&host, &PluginHost::instance());
    ASSERT_TRUE (pluginEffectHooks().nameForId);

    // The registry's direct way returns null for a plug-in id, and a plug-in without a known name
    // gets the general label.
    EXPECT_EQ (createEffect (0x40001234), nullptr);
    EXPECT_EQ (effectTypeLabel (0x40001234), "Plug-In");
}

} // namespace
