/*
 * Exercises saving, loading, listing, matching, stepping, pasting, renaming and deleting channel
 * presets, which live as plist files in a folder. Tests that need strips build a rig with a
 * temporary home and recorded warnings, drive the strips in its area, then compare captured
 * settings, box entries and files on disk. A save only starts the write: the message loop has to
 * run until it is written before the file or the lists can be checked. The preset text cache, the
 * clipboard, the strip selection and the remembered parts mask are shared beyond a single rig, so
 * they are cleared or put back around the tests that touch them.
 */
#include "VarBuilders.h"
#include "InsertTestSupport.h"

#include "MessageLoop.h"
#include "SmallFileSystem.h"
#include "TempHome.h"
#include "core/AppFolders.h"
#include "core/HelpTexts.h"
#include "core/PropertyList.h"
#include "platform/FileEntries.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/state/ChannelPresets.h"
#include "strip/StripCapture.h"
#include "strip/state/StripEntry.h"
#include "strip/state/StripPresetParts.h"
#include "strip/StripSelection.h"
#include "strip/state/StripSettingsVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** The box's entries as "id text". */
juce::StringArray entriesOf (ChannelStrip& s)
{
    // Ids are part of the text because they can have gaps: "1 Default" followed by "3 Zed" shows
    // that id 2 was used up by something not listed.
    juce::StringArray out;
    for (int i = 0; i < s.presetBox.getNumItems(); ++i)
        out.add (juce::String (s.presetBox.getItemId (i)) + " " + s.presetBox.getItemText (i));
    return out;
}

/** Records the presets' warnings and answers each with `answer`. */
struct AlertRecorder
{
    AlertRecorder()
    {
        // The answer is given inside the sink call itself, so a handler that asks has already
        // acted on the reply when it returns to the test.
        setPresetAlertSink ([this] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
        {
            titles.add (o.getTitle());
            messages.add (o.getMessage());
            // A box with one button has an empty second text, so it is recorded as "OK|".
            buttons.add (o.getButtonText (0) + "|" + o.getButtonText (1));
            if (done)
                done (answer);
        });
    }
    // The sink captures this recorder, so it has to be taken out before the recorder is gone.
    ~AlertRecorder() { setPresetAlertSink ({}); }

    // The button result passed to the asker: 1 confirms and 0 cancels. It must be set before the
    // action that raises the question.
    int answer = 0;
    juce::StringArray titles, messages, buttons;
};

/** Strips in a temporary home, with fake effects and warnings recorded. */
struct PresetRig : InsertRig
{
    // The cache outlives a rig, so it is emptied at both ends to keep preset texts of one test
    // from answering for another. The body runs after the members are built, so the directory is
    // made once the temporary home is in place.
    PresetRig()
    {
        clearPresetTextCache();
        folder.createDirectory();
    }
    ~PresetRig() { clearPresetTextCache(); }

    // Puts a file on disk directly, without telling any strip. A strip built earlier shows it only
    // after refreshPresetList. The ASSERT leaves just this function when it fails; the calling
    // test goes on.
    void write (const juce::String& fileName, const StripSettings& settings)
    {
        ASSERT_TRUE (writePlistFile (folder.getChildFile (fileName), stripSettingsToVar (settings)));
    }

    /** Two Audio strips beside presets `shown` and `other`, each showing its own. */
    struct TwoStrips { ChannelStrip& s; ChannelStrip& other; };
    // The files are written before the strips are added, so both presets are there to be listed
    // and selected. The returned references are good only while the strips stay in area.strips.
    TwoStrips twoShowing (const juce::String& shown, const juce::String& other)
    {
        write (shown + ".plist", {});
        write (other + ".plist", {});
        auto& a = area.add (ChannelStrip::ChannelType::audio, 1);
        auto& b = area.add (ChannelStrip::ChannelType::audio, 2);
        a.refreshPresetList (shown);
        b.refreshPresetList (other);
        return { a, b };
    }

    ScopedTempHome home;   // before the strips, which list the folder when built
    // Declared after home because members are initialised in this order, and the path has to be
    // asked for with the temporary home already set up.
    juce::File folder = presetsFolder (false);
    AlertRecorder alerts;
};

//==============================================================================
TEST (ChannelPresets, PresetNamesBecomeFileNames)
{
    // Unusable characters are dropped, not replaced, so "A/B" becomes "AB". A name with nothing
    // but dots and spaces left gives an empty result, while a dot between other characters stays,
    // as in "v1.2".
    const struct { const char* name; const char* file; } cases[] = {
        { "Vocal", "Vocal" },
        { "A/B", "AB" },
        { "a\"#@,;:<>*^|?\\/b", "ab" },
        { "tab\there\nand", "tabhereand" },
        { "???", "" },
        { ".", "" },
        { "..", "" },
        { " . . ", "" },
        { "", "" },
        { "v1.2", "v1.2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetFileName (juce::CharPointer_UTF8 (c.name)), juce::String (juce::CharPointer_UTF8 (c.file))) << c.name;

    // The length is capped: 300 characters are cut to 128.
    EXPECT_EQ (presetFileName (juce::String::repeatedString ("x", 300)).length(), 128);

    const juce::File folder ("/tmp/presets");
    EXPECT_EQ (presetFileIn (folder, "A/B"), folder.getChildFile ("AB.plist"));
    // A name that reduces to nothing gives an invalid File, not a nameless ".plist" inside the
    // folder.
    EXPECT_EQ (presetFileIn (folder, ".."), juce::File());
}

TEST (ChannelPresets, TheListStartsWithTheBuiltInDefaultUnlessAFileIsThere)
{
    PresetRig rig;
    rig.write ("alpha.plist", {});
    rig.write ("Zed.plist", {});
    rig.write (".plist", {});                                  // no name: skipped, its id used up
    rig.write (".Zed_temp5eed1e55.plist", {});                 // a killed save's temporary: no preset at all
    rig.folder.getChildFile ("Dir.plist").createDirectory();   // not a file
    rig.folder.getChildFile ("notes.txt").replaceWithText ("x");
    rig.folder.getChildFile ("sub").createDirectory();
    ASSERT_TRUE (writePlistFile (rig.folder.getChildFile ("sub/Deep.plist"), stripSettingsToVar ({})));

    auto& s = rig.area.add (Type::audio, 1);
    // The built-in Default has id 1 and files count on from 2 in sorted order, upper case first.
    // ".plist" takes 2 without being shown, so Zed gets 3 and alpha gets 4.
    EXPECT_EQ (entriesOf (s), (juce::StringArray { "1 Default", "3 Zed", "4 alpha" }));
    // This counts the entries shown, not the highest id, which is 4 here.
    EXPECT_EQ (s.presetCount, 3);
    EXPECT_EQ (s.presetBox.getSelectedId(), 1);
    EXPECT_EQ (s.presetBox.getTooltip(), "Default\n" + helpText ("h.s.preset"));

    s.refreshPresetList ("alpha");
    EXPECT_EQ (s.presetBox.getSelectedId(), 4);
    EXPECT_EQ (s.currentPresetId, 4);
    EXPECT_EQ (s.presetBox.getTooltip(), "alpha\n" + helpText ("h.s.preset"));

    // A Default.plist takes the place of the built-in entry, and the files then count from 1:
    // ".plist" uses up 1, Default gets 2, and Zed and alpha keep 3 and 4.
    rig.write ("Default.plist", {});
    // A name that is not in the list falls back to the entry called Default, here the file with id
    // 2, although alpha was selected before.
    s.refreshPresetList ("nothing such");
    EXPECT_EQ (entriesOf (s), (juce::StringArray { "2 Default", "3 Zed", "4 alpha" }));
    EXPECT_EQ (s.presetBox.getSelectedId(), 2);

    // Instrument strips keep a folder of their own, empty here.
    auto& inst = rig.area.add (Type::instrument, 1);
    EXPECT_EQ (entriesOf (inst), juce::StringArray { "1 Default" });
}

TEST (ChannelPresets, TrimmingKeepsThePartsOfTheMaskAndTheKeysOfNoPart)
{
    const auto full = stripSettingsToVar ({});
    const auto& parts = stripPresetParts();
    // With the full mask the very same object comes back, as the pointer comparison shows: no copy
    // is made and no "partial" mark is set.
    EXPECT_EQ (stripSettingsToPresetVar (full, allStripPresetParts).getDynamicObject(), full.getDynamicObject());

    for (int bit = 0; bit < numStripPresetParts; ++bit)
    {
        const auto trimmed = stripSettingsToPresetVar (full, 1 << bit);
        EXPECT_TRUE ((bool) trimmed["partial"]) << bit;

        // Keys that default settings do not contain are passed over, since their absence from the
        // trimmed copy would prove nothing.
        for (int other = 0; other < numStripPresetParts; ++other)
            for (const auto& key : parts[(size_t) other].keys)
                if (full.hasProperty (juce::Identifier (key)))
                {
                    // A key stays exactly when its own part is in the mask. With bit 3 the mask is
                    // 8: the keys of part 3 remain and those of the other parts go. A key listed
                    // under two parts would fail here.
                    EXPECT_EQ (trimmed.hasProperty (juce::Identifier (key)), other == bit) << key << " mask " << (1 << bit);
                }

        // These keys belong to no part, so they have to survive each of the single-part masks.
        for (auto* key : { "version", "noteOrder", "hpfSc", "lpfSc", "fmt" })
            EXPECT_TRUE (trimmed.hasProperty (key)) << key;
    }

    EXPECT_FALSE (full.hasProperty ("partial"));   // the original is left alone

    // A clipboard entry: its settings are trimmed and marked too, its preset name dropped.
    auto entry = juce::var (new juce::DynamicObject());
    entry.getDynamicObject()->setProperty ("name", "Mic");
    entry.getDynamicObject()->setProperty ("colour", "ff000000");
    entry.getDynamicObject()->setProperty ("preset", "Vocal");
    entry.getDynamicObject()->setProperty ("settings", full);
    // Bit 5, mask 32, is the part that holds meterSrc. The entry's name and colour are outside it,
    // so only the settings and the mark remain at the top level.
    const auto copied = stripSettingsToPresetVar (entry, 1 << 5);
    EXPECT_EQ (keysOf (copied), (juce::StringArray { "settings", "partial" }));
    EXPECT_EQ (keysOf (copied["settings"]).contains ("fader"), false);
    EXPECT_TRUE ((bool) copied["settings"]["partial"]);
    EXPECT_TRUE (copied["settings"].hasProperty ("meterSrc"));
    EXPECT_TRUE (full.hasProperty ("fader"));

    // A value that is not an object has no keys to trim and is returned as it came.
    EXPECT_TRUE (stripSettingsToPresetVar (juce::var (3), 1).equals (juce::var (3)));
}

// A name the user gives that looks like a write's temporary is saved under the name the
// list shows and the start's sweep leaves.
TEST (ChannelPresets, APresetNamedLikeAWritesTemporaryIsSavedWhereItIsListed)
{
    PresetRig rig;
    auto& a = rig.area.add (Type::audio, 1);

    ASSERT_TRUE (writePresetFile (a, ".Zed_temp5eed1e55"));
    ASSERT_TRUE (runMessageLoopUntilWritten());

    // The path is asked for, not spelled out, because the name on disk differs from the one given:
    // kept as typed, it would be taken for a temporary and left out of the list.
    const auto file = presetFileIn (rig.folder, ".Zed_temp5eed1e55");
    EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_FALSE (isWriteTemporaryName (file.getFileName())) << file.getFileName();
    EXPECT_TRUE (listPresetFiles (rig.folder).contains (file));
}

TEST (ChannelPresets, AnInsertOnlyPresetChangesInsertsAndFollowersOnly)
{
    PresetRig rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);

    // The source also sets fader, pan, send and meter values that the target does not share, so a
    // key leaking out of the insert part would be seen after loading.
    StripSettings source;
    source.fader = -12.0;
    source.panValue = 30.0;
    source.sendId[0] = 3;
    source.meterSrc = 0;
    source.hpfSc.amount = 40.0;
    source.lpfSc.range = 2.0;
    source.insertId[0] = 4;
    source.insertBypassed[0] = true;
    applyStripSettings (a, source);

    // Bit 3 is the part with the inserts. The mask serves one save only: once the file is written
    // it is back to all parts, so the next save is a full one.
    a.presetPartsToSave = 1 << 3;
    ASSERT_TRUE (writePresetFile (a, "Comp only"));
    ASSERT_TRUE (runMessageLoopUntilWritten());
    EXPECT_EQ (a.presetPartsToSave, allStripPresetParts);

    const auto stored = readPlistFile (rig.folder.getChildFile ("Comp only.plist"));
    EXPECT_TRUE ((bool) stored["partial"]);
    for (auto* gone : { "fader", "inputId", "sendId", "meterSrc", "panValue", "hpf" })
        EXPECT_FALSE (stored.hasProperty (gone)) << gone;

    StripSettings target;
    target.fader = -3.0;
    target.inputId = 2;
    target.sendId[1] = 4;
    target.insertId[2] = 3;
    applyStripSettings (b, target);

    b.loadPresetFile ("Comp only");
    // The expected result is the target with only the inserts and the two Sc filter settings laid
    // over it. The latter come along because their keys belong to no part and are therefore in a
    // partial file too.
    auto expected = target;
    expected.insertId = source.insertId;
    expected.insertBypassed = source.insertBypassed;
    expected.hpfSc = source.hpfSc;
    expected.lpfSc = source.lpfSc;
    auto got = captureStripSettings (b);
    EXPECT_EQ (got.insertId, expected.insertId);
    EXPECT_EQ (got.insertBypassed, expected.insertBypassed);
    EXPECT_EQ (got.fader, -3.0);
    EXPECT_EQ (got.inputId, 2);
    EXPECT_EQ (got.sendId, target.sendId);
    EXPECT_EQ (got.hpfSc, source.hpfSc);
    EXPECT_EQ (got.lpfSc, source.lpfSc);

    // Both strips list the new preset; the saving one selects it.
    EXPECT_EQ (a.presetBox.getText(), "Comp only");
    EXPECT_EQ (entriesOf (b), (juce::StringArray { "1 Default", "2 Comp only" }));

    // A missing preset and a file without a settings object load nothing.
    rig.folder.getChildFile ("Broken.plist").replaceWithText ("not a plist");
    b.loadPresetFile ("Broken");
    b.loadPresetFile ("Gone");
    EXPECT_EQ (captureStripSettings (b).fader, -3.0);
}

TEST (ChannelPresets, DefaultsAndTheDefaultEntry)
{
    PresetRig rig;
    rig.write ("Loud.plist", [] { StripSettings s; s.fader = 4.0; s.inputId = 3; return s; }());

    for (auto type : { Type::audio, Type::aux })
    {
        auto& s = rig.area.add (type, 1);
        // The only file gets id 2, after the built-in entry. The synchronous notification runs the
        // box's handler before the call returns, so the settings can be captured straight away.
        s.presetBox.setSelectedId (2, juce::sendNotificationSync);   // loads "Loud"
        EXPECT_EQ (s.currentPresetId, 2);
        EXPECT_EQ (captureStripSettings (s).fader, 4.0);

        s.applyDefaultSettings();
        const auto now = captureStripSettings (s);
        EXPECT_EQ (now.fader, 0.0);
        // The default input depends on the type: 1 for the first audio strip and 17 for the first
        // aux strip. Loud sets 3, so either value shows that the reset took effect.
        EXPECT_EQ (now.inputId, type == Type::audio ? 1 : 17);
        EXPECT_EQ (s.presetBox.getSelectedId(), 1);

        // Choosing the built-in "Default" loads the same defaults.
        s.presetBox.setSelectedId (2, juce::sendNotificationSync);
        s.presetBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (captureStripSettings (s).fader, 0.0);
        EXPECT_EQ (captureStripSettings (s).inputId, type == Type::audio ? 1 : 17);
    }

    // With its own Default.plist the box keeps its selection on a reset.
    rig.write ("Default.plist", {});
    auto& s = rig.area.add (Type::audio, 3);
    s.refreshPresetList ("Loud");
    s.applyDefaultSettings();
    EXPECT_EQ (s.presetBox.getText(), "Loud");
}

TEST (ChannelPresets, ResetActsOnTheSelectionWhenTheStripIsInIt)
{
    PresetRig rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    auto& c = rig.area.add (Type::audio, 3);
    StripSettings loud;
    loud.fader = 5.0;
    // All three start at 5.0, so a strip that a reset reached is told from one it missed by its
    // fader being 0.0.
    for (auto* s : { &a, &b, &c })
        applyStripSettings (*s, loud);

    a.setSelected (true);
    b.setSelected (true);
    c.onResetPressed();   // not selected: itself only
    EXPECT_EQ (captureStripSettings (c).fader, 0.0);
    EXPECT_EQ (captureStripSettings (a).fader, 5.0);

    // Pressing reset on one selected strip resets the other selected one as well.
    a.onResetPressed();
    EXPECT_EQ (captureStripSettings (a).fader, 0.0);
    EXPECT_EQ (captureStripSettings (b).fader, 0.0);
    // The selection is not owned by the rig, so it is cleared here to keep it out of later tests.
    clearStripSelection();
}

TEST (ChannelPresets, PasteNeedsACopyAndActsOnTheSelectionWhenTheStripIsInIt)
{
    PresetRig rig;
    // The clipboard is shared by the whole process. Its content is set aside, emptied for the
    // check that pasting without a copy does nothing, and put back at the end.
    const auto saved = channelClipboard();
    channelClipboard() = {};
    auto& source = rig.area.add (Type::audio, 1);
    auto& a = rig.area.add (Type::audio, 2);
    auto& b = rig.area.add (Type::audio, 3);
    auto& c = rig.area.add (Type::audio, 4);
    applyStripSettings (source, [] { StripSettings x; x.fader = -9.0; return x; }());

    a.onPastePressed();   // nothing copied yet
    EXPECT_EQ (captureStripSettings (a).fader, 0.0);

    copyStripToClipboard (source, allStripPresetParts);
    a.setSelected (true);
    b.setSelected (true);
    c.onPastePressed();   // not among the selected: itself only
    EXPECT_EQ (captureStripSettings (c).fader, -9.0);
    EXPECT_EQ (captureStripSettings (a).fader, 0.0);

    // Pressed on b alone, yet a receives the settings too, because both are selected.
    b.onPastePressed();
    EXPECT_EQ (captureStripSettings (a).fader, -9.0);
    EXPECT_EQ (captureStripSettings (b).fader, -9.0);
    EXPECT_EQ (b.channelName, "Audio 3");   // a paste keeps the target's name
    clearStripSelection();
    channelClipboard() = saved;
}

TEST (ChannelPresets, SteppingWrapsAndLoads)
{
    PresetRig rig;
    // The fader is copied into the lambda under a new name, since capturing a structured binding
    // directly is not allowed before C++20.
    for (auto [file, fader] : { std::pair { "A.plist", -1.0 }, { "B.plist", -2.0 } })
        rig.write (file, [f = fader] { StripSettings s; s.fader = f; return s; }());

    auto& s = rig.area.add (Type::audio, 1);
    ASSERT_EQ (s.presetCount, 3);

    // The ids are 1 Default, 2 A and 3 B. Starting on 1, a step of -1 wraps to 3 and loads -2.0; a
    // step of +1 from there wraps back to 1 and loads the defaults, with the fader at 0.0.
    const struct { int delta; int id; double fader; } steps[] = {
        { -1, 3, -2.0 }, { 1, 1, 0.0 }, { 1, 2, -1.0 }, { 1, 3, -2.0 }, { 1, 1, 0.0 },
    };

    for (const auto& step : steps)
    {
        s.stepPreset (step.delta);
        EXPECT_EQ (s.presetBox.getSelectedId(), step.id);
        EXPECT_EQ (s.currentPresetId, step.id);
        EXPECT_EQ (captureStripSettings (s).fader, step.fader);
    }

    // Without entries there is nothing to wrap around, and the box has to stay at 0, its id for no
    // selection.
    s.presetBox.clear (juce::dontSendNotification);
    s.presetCount = 0;
    s.stepPreset (1);   // nothing to step
    EXPECT_EQ (s.presetBox.getSelectedId(), 0);
}

TEST (ChannelPresets, ASaveThatFailsOnTheDiskSaysWhyAndListsNothingNew)
{
    PresetRig rig;
    test::SmallFileSystem disk (rig.folder, 64);
    if (! disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // Written after the small disk is mounted, so that this preset lies on it, and before the disk
    // is filled, so that this write still succeeds.
    rig.write ("Kept.plist", {});
    auto& s = rig.area.add (Type::audio, 1);
    s.refreshPresetList ("Kept");
    const auto listed = entriesOf (s);
    ASSERT_TRUE (disk.fill());

    // The folder is there: only the writer's own write can fail.
    juce::Component::SafePointer<ChannelStrip> safe (&s);
    onSavePresetDialogResult (safe, 1, "Full", 63);
    EXPECT_TRUE (rig.alerts.titles.isEmpty()) << "told before the writer tried";
    ASSERT_TRUE (runMessageLoopUntilWritten());
    // Gives the warning and any list update that follow the end of the write time to arrive.
    // Without it, the checks below could run too early.
    test::runMessageLoopFor (20);

    ASSERT_EQ (rig.alerts.titles, juce::StringArray { "Save Preset" });
    EXPECT_EQ (rig.alerts.messages[0], "Could not write \"Full.plist\".\nThere is no space left on the disk.");
    EXPECT_FALSE (rig.folder.getChildFile ("Full.plist").exists());
    EXPECT_EQ (entriesOf (s), listed);
    EXPECT_EQ (s.presetBox.getText(), "Kept");
}

TEST (ChannelPresets, SavingRefusesUnusableNamesAndAsksBeforeAReplace)
{
    PresetRig rig;
    auto& s = rig.area.add (Type::audio, 1);
    auto& other = rig.area.add (Type::audio, 2);
    juce::Component::SafePointer<ChannelStrip> safe (&s);
    // The mask is remembered beyond a single strip, so the test starts from a known value and sets
    // it again at the end. 63 is bits 0 to 5, all six parts.
    rememberedPartsMask() = 63;

    // Names that reduce to nothing are dropped silently. So are a cancelled dialog, result 0, and
    // a mask without parts: no file, no warning, and the remembered mask stays as it was.
    for (auto* name : { "???", "..", "   ", "" })
        onSavePresetDialogResult (safe, 1, name, 63);
    onSavePresetDialogResult (safe, 0, "Cancelled", 63);
    onSavePresetDialogResult (safe, 1, "Empty mask", 0);
    EXPECT_TRUE (listPresetFiles (rig.folder).isEmpty());
    EXPECT_EQ (rememberedPartsMask(), 63);
    EXPECT_TRUE (rig.alerts.titles.isEmpty());

    // The mask is 63 without bit 4, so 47: everything but the sends. The name loses its outer
    // blanks and its slash and ends up as AB.plist.
    onSavePresetDialogResult (safe, 1, "  A/B ", 63 & ~(1 << 4));
    EXPECT_EQ (s.presetBox.getText(), "Default") << "the list shows the preset before its file is there";
    ASSERT_TRUE (runMessageLoopUntilWritten());
    const auto file = rig.folder.getChildFile ("AB.plist");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (rememberedPartsMask(), 63 & ~(1 << 4));
    EXPECT_FALSE (readPlistFile (file).hasProperty ("sendId"));
    EXPECT_EQ (s.presetBox.getText(), "AB");
    // The other strip's list gains the entry, but its own selection is left alone.
    EXPECT_EQ (other.presetBox.getText(), "Default");
    EXPECT_EQ (entriesOf (other), (juce::StringArray { "1 Default", "2 AB" }));

    // The second save under that name asks; Cancel leaves the file as it was.
    const auto before = file.loadFileAsString();
    applyStripSettings (s, [] { StripSettings x; x.fader = -20.0; return x; }());
    rig.alerts.answer = 0;
    // The question is about the file AB.plist, which "A/B" also leads to, but the text shows the
    // name as it was typed.
    onSavePresetDialogResult (safe, 1, "A/B", 63);
    ASSERT_EQ (rig.alerts.titles, juce::StringArray { "Replace Preset" });
    EXPECT_EQ (rig.alerts.messages[0], "A preset named \"A/B\" already exists.\nDo you want to replace it?");
    EXPECT_EQ (rig.alerts.buttons[0], "Replace|Cancel");
    EXPECT_EQ (file.loadFileAsString(), before);
    // A refused replace must not leave its mask behind for the strip's next save.
    EXPECT_EQ (s.presetPartsToSave, 63);

    rig.alerts.answer = 1;
    onSavePresetDialogResult (safe, 1, "A/B", 63);
    ASSERT_TRUE (runMessageLoopUntilWritten());
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_FALSE (readPlistFile (file).hasProperty ("partial"));
    EXPECT_EQ ((double) readPlistFile (file)["fader"], -20.0);

    // A dialog answered after its strip went saves nothing.
    rig.area.strips.clear();
    // The SafePointer turned null when the strip was deleted, which is how the handler can tell.
    // The loop still runs before the check, so that a write started by mistake would have time to
    // show up.
    onSavePresetDialogResult (safe, 1, "Late", 63);
    ASSERT_TRUE (runMessageLoopUntilWritten());
    EXPECT_FALSE (rig.folder.getChildFile ("Late.plist").exists());
    rememberedPartsMask() = 63;
}

TEST (ChannelPresets, MatchingFindsTheEqualPresetAndNoticesChangedFiles)
{
    PresetRig rig;
    rig.host.names = { { pluginA, "Plug A" } };
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);

    StripSettings vocal;
    vocal.fader = -6.5;
    vocal.insertId[1] = pluginA;
    vocal.insertPluginState[1] = "plug state";
    applyStripSettings (a, vocal);
    EXPECT_EQ (findMatchingPreset (a), "");

    // A readable plist whose root is a string, not settings. It stays in the folder for the rest
    // of the test, and matching has to pass over it.
    rig.folder.getChildFile ("Broken.plist").replaceWithText ("<plist><string>x</string></plist>");
    a.presetPartsToSave = 63;
    ASSERT_TRUE (writePresetFile (a, "Vocal"));
    ASSERT_TRUE (runMessageLoopUntilWritten());
    EXPECT_EQ (findMatchingPreset (a), "Vocal");

    // A scene-style apply: the capture holds a pool handle and the apply resolves it.
    StripSettings scene;
    {
        // While this object lives, a capture holds a short handle starting with "#ps:" instead of
        // the plugin state itself. Strip b is set from that handle and still matches, so the
        // comparison works on the state behind it.
        ScopedPluginStateForm pooled (false);
        scene = captureStripSettings (a);
        ASSERT_TRUE (scene.insertPluginState[1].startsWith ("#ps:"));
        applyStripSettings (b, scene);
        EXPECT_EQ (findMatchingPreset (b), "Vocal");
    }

    // The file changes on disk: the new content counts, found by its modification time.
    const auto file = rig.folder.getChildFile ("Vocal.plist");
    auto changed = captureStripSettings (a);
    changed.fader = -1.0;
    const auto oldTime = file.getLastModificationTime();
    rig.write ("Vocal.plist", changed);
    // A rewrite right after the first save could carry the same time stamp, and the remembered
    // text would then still count. Moving the time 5 seconds on makes the change certain to be
    // noticed.
    file.setLastModificationTime (oldTime + juce::RelativeTime::seconds (5.0));
    EXPECT_EQ (findMatchingPreset (b), "");

    applyStripSettings (b, changed);
    EXPECT_EQ (findMatchingPreset (b), "Vocal");

    // A scene entry without a preset name shows the matching preset once read.
    auto& c = rig.area.add (Type::audio, 3);
    auto entry = writeStripEntry (b);
    entry.getDynamicObject()->removeProperty ("preset");
    // Puts the box back on Default, so that "Vocal" can come only from the match made while
    // reading the entry.
    c.refreshPresetList ({});
    readStripEntry (c, entry);
    EXPECT_EQ (c.presetBox.getText(), "Vocal");
    EXPECT_TRUE (c.presetBox.getTooltip().startsWith ("Vocal\n"));
}

TEST (ChannelPresets, MatchingComparesTheWrittenTextNotTheNumbersBehindIt)
{
    PresetRig rig;
    auto& a = rig.area.add (Type::audio, 1);
    StripSettings settings;
    settings.panValue = 30.0;
    settings.fader = -6.0;
    applyStripSettings (a, settings);
    // Rows start from what the strip itself reports, so each file differs from it by the row's
    // change alone.
    const auto live = captureStripSettings (a);

    // A real number one step away is written as the same text: the preset matches. A whole
    // number that differs, or a list of values of another length, never does.
    struct Row { const char* name; std::function<void (StripSettings&)> change; bool matches; };
    // The next double above 30.0 is about 3.6e-15 larger, too little to show in the written text,
    // so both sides read the same.
    const Row rows[] = {
        { "Nearest", [] (StripSettings& s) { s.panValue = std::nextafter (s.panValue, 100.0); }, true },
        { "Louder", [] (StripSettings& s) { s.fader = -5.0; }, false },
        { "Metered", [] (StripSettings& s) { s.meterSrc = 0; }, false },
        { "Longer", [] (StripSettings& s) { s.insertParams[2].push_back (0.0); }, false },
    };

    for (const auto& row : rows)
    {
        auto preset = live;
        row.change (preset);
        rig.write (juce::String (row.name) + ".plist", preset);
        EXPECT_EQ (findMatchingPreset (a), row.matches ? row.name : "") << row.name;
        // Removed so that the next row's preset is alone in the folder; otherwise the matching
        // first row could answer for the later ones.
        rig.folder.getChildFile (juce::String (row.name) + ".plist").deleteFile();
    }
}

TEST (ChannelPresets, ASceneApplyListsTheFolderOnceAndTheNextLooksAgain)
{
    PresetRig rig;
    auto& a = rig.area.add (Type::audio, 1);
    StripSettings settings;
    settings.fader = -4.0;
    applyStripSettings (a, settings);

    // The pairs nest. The first search takes the listing, which is kept through the inner begin
    // and end and dropped at the outer end. Late.plist is written in between, so it is found only
    // by the search after that.
    beginKeepingPresetListings();
    EXPECT_EQ (findMatchingPreset (a), "");
    rig.write ("Late.plist", captureStripSettings (a));
    beginKeepingPresetListings();   // nested: the same apply
    EXPECT_EQ (findMatchingPreset (a), "");   // listed before the file came
    endKeepingPresetListings();
    EXPECT_EQ (findMatchingPreset (a), "");
    endKeepingPresetListings();

    EXPECT_EQ (findMatchingPreset (a), "Late");
    endKeepingPresetListings();   // an unpaired end changes nothing
    beginKeepingPresetListings();
    EXPECT_EQ (findMatchingPreset (a), "Late");
    endKeepingPresetListings();
}

TEST (ChannelPresets, DeletingMovesTheFileToTheTrash)
{
    PresetRig rig;
    auto [s, other] = rig.twoShowing ("Warm", "Cold");
    juce::Component::SafePointer<ChannelStrip> safe (&s);

    // The box's delete posts the confirmation; Cancel keeps the file.
    s.deletePreset ("Warm");
    EXPECT_TRUE (rig.alerts.titles.isEmpty());
    runMessageLoopFor (10);
    ASSERT_EQ (rig.alerts.titles, juce::StringArray { "Delete Preset" });
    EXPECT_EQ (rig.alerts.messages[0], "Delete preset \"Warm\"?");
    EXPECT_EQ (rig.alerts.buttons[0], "Delete|Cancel");
    EXPECT_TRUE (rig.folder.getChildFile ("Warm.plist").existsAsFile());

    rig.alerts.answer = 1;
    // This one asks directly, and the recorder replies at once, so the file is already gone when
    // the call returns.
    s.confirmAndDeletePreset ("Warm");
    EXPECT_FALSE (rig.folder.getChildFile ("Warm.plist").exists());
    // The trash has the freedesktop layout: the file itself goes under files, and a .trashinfo of
    // the same name under info records the path it came from.
    const auto trash = rig.home.home().getChildFile (".local/share/Trash");
    EXPECT_TRUE (trash.getChildFile ("files/Warm.plist").existsAsFile());
    const auto info = trash.getChildFile ("info/Warm.plist.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + rig.folder.getChildFile ("Warm.plist").getFullPathName() + "\n")) << info;
    EXPECT_EQ (entriesOf (s), (juce::StringArray { "1 Default", "2 Cold" }));
    EXPECT_EQ (s.presetBox.getSelectedId(), 1);
    EXPECT_EQ (other.presetBox.getText(), "Cold");

    // A name that is not its own file name never reaches another preset's file.
    onDeletePresetConfirmed (safe, 1, "Cold?");
    EXPECT_TRUE (rig.folder.getChildFile ("Cold.plist").existsAsFile());

    // A request whose strip went before it ran does nothing.
    rig.alerts.titles.clear();
    s.deletePreset ("Cold");
    // Destroys the strip behind s while its request is still waiting. From here on only the
    // SafePointer may be used, not the reference.
    rig.area.strips.erase (rig.area.strips.begin());
    runMessageLoopFor (10);
    EXPECT_TRUE (rig.alerts.titles.isEmpty());
    onDeletePresetConfirmed (safe, 1, "Cold");
    EXPECT_TRUE (rig.folder.getChildFile ("Cold.plist").existsAsFile());
}

TEST (ChannelPresets, RenamingMovesTheFileOrSaysTheNameIsTaken)
{
    PresetRig rig;
    auto [s, other] = rig.twoShowing ("AB", "Taken");
    juce::Component::SafePointer<ChannelStrip> safe (&s);

    // The arguments are the dialog result, the old name and the new one. "AB?" reduces to "AB", so
    // there is nothing to move and no clash to report.
    onRenamePresetResult (safe, 1, "AB", "AB?");       // the same file name
    onRenamePresetResult (safe, 1, "AB", "  ???  ");   // no file name
    onRenamePresetResult (safe, 0, "AB", "New");       // cancelled
    onRenamePresetResult (safe, 1, "Gone", "New");     // no file
    EXPECT_EQ (listPresetFiles (rig.folder).size(), 2);
    EXPECT_TRUE (rig.alerts.titles.isEmpty());

    onRenamePresetResult (safe, 1, "AB", "Taken");
    ASSERT_EQ (rig.alerts.titles, juce::StringArray { "Rename Preset" });
    EXPECT_EQ (rig.alerts.messages[0], "A preset named \"Taken\" already exists.");
    EXPECT_EQ (rig.alerts.buttons[0], "OK|");
    EXPECT_TRUE (rig.folder.getChildFile ("AB.plist").existsAsFile());

    // The blanks and the colon are dropped, giving NewName. The strip that showed AB follows to
    // the new name, while the other keeps showing Taken.
    onRenamePresetResult (safe, 1, "AB", " New:Name ");
    EXPECT_FALSE (rig.folder.getChildFile ("AB.plist").exists());
    EXPECT_TRUE (rig.folder.getChildFile ("NewName.plist").existsAsFile());
    EXPECT_EQ (s.presetBox.getText(), "NewName");
    EXPECT_EQ (other.presetBox.getText(), "Taken");
    EXPECT_EQ (entriesOf (other), (juce::StringArray { "1 Default", "2 NewName", "3 Taken" }));
}

} // namespace
} // namespace ondrel::test
