/*
 * The tests here run PadActions against a real SamplePads bank, with FixedPadDialogs standing in
 * as the dialog factory. A test queues its dialog answers first, because a set takes them at the
 * moment a dialog opens, then runs a menu item or calls a method. It then checks the pads, the
 * texts and boxes the actions asked for, and two counters: changes reported by the bank and
 * refreshes requested by the actions. Kit saves are checked after the message loop has run, and
 * all files live in a folder under the test's temporary home.
 */
#include "FixedPadDialogs.h"
#include "PadViewTestSupport.h"

#include "MenuWalk.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "core/AppFolders.h"
#include "pads/views/PadActions.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using Item = PadActions::MenuItem;

/** A bank, a view with its actions and fixed dialog answers, in a home of its own. */
class PadActionsTest : public test::TempHomeTest
{
protected:
    // The two callbacks count separately: changes grows when the bank reports one, refreshes when
    // the actions ask the view to redraw. A test that needs exact numbers sets them back to 0 just
    // before the step it measures.
    void SetUp() override
    {
        folder = tempHome.home().getChildFile ("samples");
        folder.createDirectory();
        bank.onChange = [this] { ++changes; };
        actions.onRefresh = [this] { ++refreshes; };
    }

    // Both hooks are process-wide, so a command table left installed would make later tests refuse
    // keys such as 'M'.
    void TearDown() override
    {
        commandForKeyHook() = nullptr;
        commandNameHook() = nullptr;
    }

    juce::File tone (const juce::String& name) { return test::padToneFile (folder, name); }

    // An ASSERT in a helper returns from the helper alone, so the test body goes on after a failed
    // load. A load fires the bank's onChange once and does not touch refreshes.
    void load (int pad, const juce::String& name) { ASSERT_TRUE (bank.loadSample (pad, tone (name))); }

    // The menu is built anew on each call, so the answer reflects the bank as it is now. An id
    // that is not in the menu also gives false, so tests check the list of ids separately.
    bool enabled (int pad, int id)
    {
        // The menu stays in a local variable so that the item pointer does not outlive it.
        const auto menu = actions.buildMenu (pad);
        const auto* item = test::findItem (menu, id);
        return item != nullptr && item->isEnabled;
    }

    // Works like enabled() for the tick mark; a missing item counts as not ticked. The search also
    // reaches the items of the Color submenu.
    bool ticked (int pad, int id)
    {
        const auto menu = actions.buildMenu (pad);
        const auto* item = test::findItem (menu, id);
        return item != nullptr && item->isTicked;
    }

    /** Key commands that run on keys: 'M' runs "mixer.mute" ("Mute selected"), '1' a pad. */
    void installCommands()
    {
        // Three kinds of id are needed by the conflict test: one with a name, one the name hook
        // answers with an empty string, and a pad's own command. Any other key gives an empty id,
        // meaning no command.
        commandForKeyHook() = [] (const juce::KeyPress& k)
        {
            const auto code = k.getKeyCode();
            return code == 'M' || code == 'm' ? juce::String ("mixer.mute")
                 : code == 'N'                ? juce::String ("mixer.unknown")
                 : code == '1'                ? juce::String ("pad.1")
                                              : juce::String();
        };
        commandNameHook() = [] (const juce::String& id) { return id == "mixer.mute" ? juce::String ("Mute selected") : juce::String(); };
    }

    // Declared ahead of the bank and the actions, so the fixed factory is in place before they are
    // built and is removed after they are gone.
    test::FixedPadDialogs dialogs;
    SamplePads bank;
    juce::Component view;
    // Must stay below bank and view, since members are built in declaration order and the actions
    // are given both.
    PadActions actions { bank, view };
    juce::File folder;
    int changes = 0, refreshes = 0;
};

//==============================================================================
TEST_F (PadActionsTest, TheMenuOfAnEmptyPadOffersOnlyWhatItCanDo)
{
    const auto menu = actions.buildMenu (4);
    // The ids come in menu order, not sorted. The colour ids 20 to 28 are not in this list because
    // they sit in the submenu.
    EXPECT_EQ (test::idsOf (menu), (juce::Array<int> { 1, 2, 5, 6, 7, 8, 3, 4, 9, 30 }));
    ASSERT_NE (test::findSubMenu (menu, "Color"), nullptr);

    // Items 2, 5 and 6 need a loaded sample, 4 needs a controller and 9 needs a key; a fresh pad
    // has none of these.
    for (int id : { 2, 5, 6, 9, 4 })
        EXPECT_FALSE (enabled (4, id)) << id;
    for (int id : { 1, 7, 8, 3, 30 })
        EXPECT_TRUE (enabled (4, id)) << id;   // a fresh pad has note 40

    // Without note, CC or key those items are off; with them on.
    bank.pads[4].midiNote.store (-1);
    // -1 is the stored value for "no note", so item 3, enabled a moment ago, is now off.
    EXPECT_FALSE (enabled (4, Item::removeNoteItem));
    bank.pads[4].cc.store (12);
    bank.pads[4].key = 'Q';
    EXPECT_TRUE (enabled (4, Item::removeCcItem));
    EXPECT_TRUE (enabled (4, Item::clearKeyItem));

    // Loading a sample is all it takes to turn on the three items that were off for want of one.
    load (4, "kick.wav");
    for (int id : { 2, 5, 6 })
        EXPECT_TRUE (enabled (4, id)) << id;
}

// Item 20 stands for the default colour and items 21 to 28 for colours 0 to 7, so an item's id is
// 21 plus its colour index.
TEST_F (PadActionsTest, TheColourMenuTicksTheDefaultOrOneColourDrawnInItsColour)
{
    const auto menu = actions.buildMenu (0);
    const auto* colours = test::findSubMenu (menu, "Color");
    ASSERT_NE (colours, nullptr);
    EXPECT_EQ (test::idsOf (*colours), (juce::Array<int> { 20, 21, 22, 23, 24, 25, 26, 27, 28 }));

    EXPECT_TRUE (ticked (0, Item::defaultColourItem));
    for (int id = 21; id <= 28; ++id)
        EXPECT_FALSE (ticked (0, id)) << id;

    // Id 26 is 21 + 5, so it must show the table's entry 5. The search starts at the top menu and
    // finds the item inside the submenu.
    const auto* blue = test::findItem (menu, 26);
    ASSERT_NE (blue, nullptr);
    EXPECT_EQ (blue->text, "Blue");
    EXPECT_EQ (blue->colour, juce::Colour (0xff2980b9));

    for (int k = 0; k < PadActions::numColours; ++k)
    {
        // Reset on each pass so that every colour is shown to cause exactly one change and one
        // refresh.
        changes = refreshes = 0;
        actions.runMenuItem (0, 21 + k);
        EXPECT_EQ (bank.pads[0].colour, k);
        EXPECT_EQ (changes, 1);
        EXPECT_EQ (refreshes, 1);
        EXPECT_TRUE (ticked (0, 21 + k));
        // The ticks exclude each other: choosing a colour takes the tick off the default item.
        EXPECT_FALSE (ticked (0, Item::defaultColourItem));
    }

    actions.runMenuItem (0, Item::defaultColourItem);
    // The default is stored as -1 and not as an index, so the pad goes back to the colour of its
    // position.
    EXPECT_EQ (bank.pads[0].colour, -1);
    EXPECT_TRUE (ticked (0, Item::defaultColourItem));
}

// The colour table is spelled out here instead of being read from PadActions, so a changed value
// or a changed order fails the test. Kits and pads refer to colours by index, which makes the
// order matter.
TEST_F (PadActionsTest, TheColourTableAndThePositionDefaults)
{
    const juce::uint32 argb[] = { 0xffc0392b, 0xffe67e22, 0xffd4ac0d, 0xff27ae60, 0xff16a085, 0xff2980b9, 0xff8e44ad, 0xffc2185b };
    const char* names[] = { "Red", "Orange", "Yellow", "Green", "Teal", "Blue", "Purple", "Pink" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (PadActions::colourOf (i), juce::Colour (argb[i]));
        EXPECT_EQ (PadActions::colourName (i), names[i]);
    }

    // The first eight pads take colours 0 to 7 in turn; the next eight take the even indices and
    // then the odd ones. Pad index 9 gives 2 and index 12 gives 1.
    const int defaults[] = { 0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 4, 6, 1, 3, 5, 7 };
    for (int pad = 0; pad < 16; ++pad)
    {
        EXPECT_EQ (PadActions::defaultColourIndex (pad), defaults[pad]) << pad;
        // Pad index 25 becomes 25 - 16 = 9 and so gets colour 2 again.
        EXPECT_EQ (PadActions::defaultColourIndex (pad + 16), defaults[pad]) << "taken modulo 16";
        EXPECT_EQ (PadActions::displayColourOf (pad, -1), juce::Colour (argb[defaults[pad]]));
        // An index outside the table falls back to the position's default in the same way as -1,
        // so a stray value still gives a usable colour.
        EXPECT_EQ (PadActions::displayColourOf (pad, 9), juce::Colour (argb[defaults[pad]])) << "outside 0..7";
        EXPECT_EQ (PadActions::displayColourOf (pad, 3), juce::Colour (argb[3]));
    }
}

// Each runMenuItem call asks for one refresh, whether or not the item changed anything. Changes
// are counted apart from that, through the bank.
TEST_F (PadActionsTest, ItemsActOnThePadAndEveryOneRefreshes)
{
    load (2, "snare.wav");
    // Writing the fields directly does not fire onChange, which is why these two lines are missing
    // from the count of changes below.
    bank.pads[2].cc.store (7);
    bank.pads[2].key = 'W';

    actions.runMenuItem (2, Item::removeNoteItem);
    EXPECT_EQ (bank.pads[2].midiNote.load(), -1);
    actions.runMenuItem (2, Item::removeCcItem);
    EXPECT_EQ (bank.pads[2].cc.load(), -1);
    actions.runMenuItem (2, Item::clearKeyItem);
    EXPECT_EQ (bank.pads[2].key, 0);
    // The check stands before the pad is cleared, so the count covers one load and three removals.
    EXPECT_EQ (changes, 3 + 1);   // the load, then each item
    actions.runMenuItem (2, Item::clearPadItem);
    EXPECT_FALSE (bank.pads[2].isLoaded());

    int editors = 0;
    actions.runMenuItem (2, Item::openEditorItem);   // no callback: nothing happens
    actions.onOpenEditor = [&] { ++editors; };
    actions.runMenuItem (2, Item::openEditorItem);
    EXPECT_EQ (editors, 1);

    // An unknown id alters nothing but still counts as a run, so it adds one refresh.
    actions.runMenuItem (2, 99);   // outside the table
    actions.runMenuItem (2, Item::midiLearnItem);
    // With no onMidiLearn callback set, the actions start the learn in the bank themselves.
    EXPECT_EQ (bank.learnPad.load(), 2);
    // Eight calls were made: three removals, the clearing, two tries at the editor, the unknown id
    // and the learn. The load went straight to the bank and adds none.
    EXPECT_EQ (refreshes, 8);
}

// When the owner sets these callbacks, the actions call them instead of doing the work themselves.
// A pad cell relies on this to pass its menu items to its owner.
TEST_F (PadActionsTest, ACellsMenuEndsAfterTheColoursAndHandsItsItemsOn)
{
    actions.withEditorItem = false;
    EXPECT_EQ (test::idsOf (actions.buildMenu (0)), (juce::Array<int> { 1, 2, 5, 6, 7, 8, 3, 4, 9 }));

    // Each number holds the callback, the pad and, for files, how many there were: 415 is 400 +
    // pad 5 + 10 * 1 file.
    juce::Array<int> handed;
    actions.onRename = [&] (int pad) { handed.add (100 + pad); };
    actions.onMidiLearn = [&] (int pad) { handed.add (200 + pad); };
    actions.onKeyLearn = [&] (int pad) { handed.add (300 + pad); };
    actions.onFilesChosen = [&] (int pad, const juce::Array<juce::File>& files) { handed.add (400 + pad + 10 * files.size()); };
    dialogs.files().push_back (tone ("kick.wav"));

    // Pad 5 is empty, so the menu would show item 6 disabled, yet running it still reaches
    // onRename. Enabling is a matter of the menu; runMenuItem does not repeat the check.
    for (int id : { 6, 7, 8, 1 })
        actions.runMenuItem (5, id);
    EXPECT_EQ (handed, (juce::Array<int> { 105, 205, 305, 415 }));
    // No learn was started and no sample loaded, which shows that the callbacks replace the
    // built-in action and do not run beside it.
    EXPECT_EQ (bank.learnPad.load(), -1);
    EXPECT_EQ (actions.keyLearnPad, -1);
    EXPECT_FALSE (bank.pads[5].isLoaded());
}

//==============================================================================
TEST_F (PadActionsTest, ChosenAndDroppedFilesFillTheEmptyPadsUpwards)
{
    // The pads in start, loadedBefore and expectLoaded are indices from 0, while the texts in what
    // count pads from 1.
    struct Row
    {
        const char* what;
        int start;
        juce::Array<int> loadedBefore;
        juce::Array<int> expectLoaded;
    };
    // Loaded pads are skipped and files beyond the last pad are dropped. In the second row index
    // 13 takes the first file, 14 is kept, 15 takes the second and three files are left over;
    // nothing wraps round to pad 0.
    const Row rows[] = {
        { "five at pad 14, 15 and 16 empty", 13, {}, { 13, 14, 15 } },
        { "five at pad 14, pad 15 loaded", 13, { 14 }, { 13, 14, 15 } },
        { "three at pad 1, pad 2 loaded", 0, { 1 }, { 0, 1, 2, 3 } },
    };
    juce::Array<juce::File> files;
    for (int i = 0; i < 5; ++i)
        files.add (tone ("file" + juce::String (i) + ".wav"));

    for (const auto& row : rows)
    {
        // The rows share one bank, so it is emptied before each of them.
        bank.reset();
        for (int pad : row.loadedBefore)
            bank.loadSample (pad, tone ("old.wav"));
        refreshes = 0;

        auto given = files;
        // The third row needs three files: this removes file3 and file4 from the copy and leaves
        // the shared list as it was.
        if (row.start == 0)
            given.removeRange (3, 2);
        actions.loadFilesIntoPads (row.start, given);

        juce::Array<int> loaded;
        for (int pad = 0; pad < 16; ++pad)
            if (bank.pads[(size_t) pad].isLoaded())
                loaded.add (pad);
        EXPECT_EQ (loaded, row.expectLoaded) << row.what;
        // The whole batch asks for one refresh, not one per file.
        EXPECT_EQ (refreshes, 1) << row.what;
    }

    // Pad 14 took the first file in both cases; pad 15 kept its own, pad 16 the second.
    EXPECT_EQ (bank.pads[1].name, "old");
    // The second row is set up again because the loop compared which pads were loaded, not which
    // file went where.
    bank.reset();
    bank.loadSample (14, tone ("old.wav"));
    actions.loadFilesIntoPads (13, files);
    EXPECT_EQ (bank.pads[13].name, "file0");
    EXPECT_EQ (bank.pads[14].name, "old");
    EXPECT_EQ (bank.pads[15].name, "file1");

    refreshes = 0;
    // An empty list returns without a refresh, so a cancelled choice does not redraw the view.
    actions.loadFilesIntoPads (3, {});
    EXPECT_EQ (refreshes, 0);
}

TEST_F (PadActionsTest, TheSampleChooserLoadsItsFileIntoThePad)
{
    // The answer has to be queued first, since the chooser replies inside runMenuItem.
    dialogs.files().push_back (tone ("clap.wav"));
    actions.runMenuItem (6, Item::loadSampleItem);
    ASSERT_EQ (dialogs.asked().size(), 1u);
    EXPECT_EQ (dialogs.last().file.title, "Load sample");
    EXPECT_EQ (dialogs.last().file.initial, juce::File());
    // The dialog belongs to the component the actions were built with.
    EXPECT_EQ (dialogs.last().owner, &view);
    EXPECT_EQ (bank.pads[6].name, "clap");

    // A cancelled chooser loads nothing.
    actions.runMenuItem (7, Item::loadSampleItem);
    // The file queue is empty by now, so the chooser answers with an empty juce::File, its form of
    // a cancel.
    EXPECT_FALSE (bank.pads[7].isLoaded());
}

//==============================================================================
TEST_F (PadActionsTest, KeyLearnStoresTheUpperCaseKeyAndMovesItFromAnotherPad)
{
    // Records the spoken texts; it has to exist before the learn starts, as the prompt is
    // announced at that moment.
    test::HeardAnnouncements heard;
    int waitingChanges = 0;
    actions.onWaitingChanged = [&] { ++waitingChanges; };
    bank.pads[9].key = 'Q';

    // False leaves the key to others; the actions consume keys just while a learn is waiting.
    EXPECT_FALSE (actions.keyPressed (juce::KeyPress ('q')));   // no learn runs

    actions.runMenuItem (3, Item::keyLearnItem);
    EXPECT_EQ (actions.keyLearnPad, 3);
    // The waiting flag is kept per pad beside keyLearnPad, so both must be set and cleared
    // together.
    EXPECT_TRUE (actions.waitingForKey[3]);
    EXPECT_EQ (heard.texts[0], "Pad 4: press a computer key, Backspace clears, Escape cancels");

    EXPECT_TRUE (actions.keyPressed (juce::KeyPress ('q')));
    // 'q' is stored as 81, the code of 'Q', so pads can be compared by one code whatever the case
    // typed.
    EXPECT_EQ (bank.pads[3].key, 81);
    EXPECT_EQ (bank.pads[9].key, 0) << "the key moves from the pad that had it";
    EXPECT_EQ (actions.keyLearnPad, -1);
    EXPECT_FALSE (actions.waitingForKey[3]);
    // One call when the wait began and one when the key arrived.
    EXPECT_EQ (waitingChanges, 2);

    actions.startKeyLearn (5);
    EXPECT_TRUE (actions.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::shiftModifier, 'Q')));
    EXPECT_EQ (bank.pads[5].key, 81) << "modifiers are dropped";
    EXPECT_EQ (bank.pads[3].key, 0);
}

// Escape, Backspace and Delete have a meaning of their own during a learn, but with Shift held
// Escape and Backspace are learned like ordinary keys. The modifier itself is not stored.
TEST_F (PadActionsTest, EscapeCancelsShiftEscapeIsAKeyAndBackspaceClears)
{
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    struct Row
    {
        const char* what;
        juce::KeyPress key;
        int expect;
    };
    // The last column is what the pad holds afterwards: 'W' means it was left alone, 0 that it was
    // cleared, another code that it was learned.
    const Row rows[] = { { "Escape", K (K::escapeKey), 'W' },
                         { "Shift+Escape", K (K::escapeKey, shift, 0), K::escapeKey },
                         { "Backspace", K (K::backspaceKey), 0 },
                         { "Delete", K (K::deleteKey), 0 },
                         { "Shift+Backspace", K (K::backspaceKey, shift, 0), K::backspaceKey },
                         { "F5", K (K::F5Key), K::F5Key } };
    for (const auto& row : rows)
    {
        // Starting from 'W' each time tells "kept" apart from "cleared"; with 0 the two would look
        // the same.
        bank.pads[2].key = 'W';
        actions.startKeyLearn (2);
        // Cancelling and clearing also consume the key, so it does not reach anything else.
        EXPECT_TRUE (actions.keyPressed (row.key)) << row.what;
        EXPECT_EQ (bank.pads[2].key, row.expect) << row.what;
        EXPECT_EQ (actions.keyLearnPad, -1) << row.what;
    }
}

// A learned key is looked up through commandForKeyHook before it is stored. A command's key ends
// the attempt with a box and an urgent announcement, and the pad is not written.
TEST_F (PadActionsTest, AKeyOfAKeyCommandIsRefusedWithABoxNamingTheCommand)
{
    test::HeardAnnouncements heard;
    installCommands();
    bank.pads[0].key = 'A';

    actions.startKeyLearn (0);
    EXPECT_TRUE (actions.keyPressed (juce::KeyPress ('m')));
    EXPECT_EQ (bank.pads[0].key, 'A') << "the pad keeps its key";
    ASSERT_EQ (dialogs.asked().size(), 1u);
    // This refers into the list of recorded dialogs, which may move when another is added, so it
    // is read before the next conflict check opens a box.
    const auto& box = dialogs.last().box;
    EXPECT_EQ (box.icon, PadDialogs::Icon::warning);
    EXPECT_EQ (box.title, "Shortcut already used");
    EXPECT_EQ (box.message, "This key is used by the command \"Mute selected\" (Setup > Key Commands).\nChoose another key.");
    EXPECT_EQ (heard.texts.strings.getLast(), "Shortcut already used by Mute selected. Choose another key.");
    EXPECT_TRUE (heard.highFlags.back());

    // A command the catalogue does not name; a pad's own key is no conflict.
    EXPECT_TRUE (actions.padKeyConflictCheck ('N'));
    EXPECT_TRUE (dialogs.last().box.message.contains ("\"?\""));
    EXPECT_EQ (heard.texts.strings.getLast(), "Shortcut already used by a command. Choose another key.");
    // '1' maps to "pad.1" and counts as free, since a pad's command is the very thing a pad key
    // triggers. 'Z' has no command at all.
    EXPECT_FALSE (actions.padKeyConflictCheck ('1'));
    EXPECT_FALSE (actions.padKeyConflictCheck ('Z'));

    commandForKeyHook() = nullptr;
    EXPECT_FALSE (actions.padKeyConflictCheck ('M')) << "no mixer: no commands";
}

// The bank holds a single learnPad, so starting a second learn simply overwrites the first; pad 0
// gets nothing.
TEST_F (PadActionsTest, MidiLearnWaitsInTheBankAndAnotherPadReplacesIt)
{
    test::HeardAnnouncements heard;
    actions.runMenuItem (0, Item::midiLearnItem);
    actions.runMenuItem (11, Item::midiLearnItem);
    EXPECT_EQ (bank.learnPad.load(), 11);
    // The second announcement is for index 11, which is spoken as pad 12.
    EXPECT_EQ (heard.texts[1], "Pad 12: play a MIDI note or move a controller");

    // Channel 1, controller 21, value 64: the pad stores the controller number, not the value. The
    // learn ends with the first message that fits.
    bank.handleMidi (juce::MidiMessage::controllerEvent (1, 21, 64));
    EXPECT_EQ (bank.pads[11].cc.load(), 21);
    EXPECT_EQ (bank.learnPad.load(), -1);
}

//==============================================================================
TEST_F (PadActionsTest, SavingAKitGivesItsExtensionAndAsksAboutTheSamples)
{
    load (0, "kick.wav");
    // The name's own extension stays part of it ("Drums 2.1" is not "Drums 2").
    const auto chosen = folder.getChildFile ("Drums 2.1");
    // Two dialogs follow each other here, and each kind takes from its own queue: the chooser from
    // files, the question from buttons.
    dialogs.files().push_back (chosen);
    dialogs.buttons().push_back (0);   // "Kit and samples"

    actions.saveKit();
    // The written files are looked at after this returns, and the ASSERT stops the test if it does
    // not report success.
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    ASSERT_EQ (dialogs.asked().size(), 2u);
    const auto& request = dialogs.asked()[0].file;
    EXPECT_EQ (request.title, "Save sample pad kit");
    EXPECT_EQ (request.initial, samplePadsFolder().getChildFile ("Kit.ondrelkit"));
    EXPECT_EQ (request.mode, PadDialogs::FileRequest::Mode::saveFile);

    // The question is the second dialog because no kit of that name exists yet; otherwise a box
    // about replacing it comes in between.
    const auto& question = dialogs.asked()[1].box;
    EXPECT_EQ (question.icon, PadDialogs::Icon::question);
    EXPECT_EQ (question.title, "Save kit");
    EXPECT_EQ (question.message, "Also save the sample files (WAV / AIFF)?\n\nA folder \"Drums 2.1 Samples\" is made next to the kit and the "
                                 "samples are copied into it, so the kit works wherever the two are kept together.");
    // The answers are indices into this list: 0 saves both, 1 the kit alone and 2 cancels.
    EXPECT_EQ (question.buttons, (juce::StringArray { "Kit and samples", "Kit only", "Cancel" }));

    // The extension is added behind the whole name. Replacing what follows the last dot would give
    // "Drums 2.ondrelkit".
    EXPECT_TRUE (folder.getChildFile ("Drums 2.1.ondrelkit").existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_TRUE (folder.getChildFile ("Drums 2.1 Samples").getChildFile ("kick.wav").existsAsFile());
    EXPECT_EQ (refreshes, 0) << "a saved kit shows nothing and does not refresh";

    // "Kit only" copies nothing; "Cancel" writes nothing.
    dialogs.files().push_back (folder.getChildFile ("Only"));
    dialogs.buttons().push_back (1);
    actions.saveKit();
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EXPECT_TRUE (folder.getChildFile ("Only.ondrelkit").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Only Samples").exists());
    dialogs.files().push_back (folder.getChildFile ("Never.ondrelkit"));
    // No button is queued, so the box answers with its last one: three buttons give index 2,
    // "Cancel".
    actions.saveKit();
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EXPECT_FALSE (folder.getChildFile ("Never.ondrelkit").exists());
}

// The chooser returns the name without the extension, so it cannot have asked about the file that
// is finally written. The actions ask themselves, once the extension has been added.
TEST_F (PadActionsTest, AKitSavedUnderANameWithoutItsExtensionAsksBeforeReplacingTheFileItReallyWrites)
{
    load (0, "kick.wav");
    const auto kit = folder.getChildFile ("Show 26.12.ondrelkit");
    ASSERT_TRUE (kit.replaceWithText ("the other show's kit"));

    // Cancel: the kit that was there stays byte for byte.
    dialogs.files().push_back (folder.getChildFile ("Show 26.12"));
    // The same number means "Cancel" in this box of two buttons and "Kit only" in the save
    // question, so the order of the boxes decides what an answer does.
    dialogs.buttons().push_back (1);   // "Cancel"
    actions.saveKit();
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    // The chooser and the replace box: after a cancel the question about the samples is not asked.
    ASSERT_EQ (dialogs.asked().size(), 2u);
    const auto& replace = dialogs.asked()[1].box;
    EXPECT_EQ (replace.title, "Replace File");
    EXPECT_EQ (replace.message, "A file named \"Show 26.12.ondrelkit\" already exists.\nDo you want to replace it?");
    EXPECT_EQ (replace.buttons, (juce::StringArray { "Replace", "Cancel" }));
    EXPECT_TRUE (replace.overWindow);
    EXPECT_EQ (kit.loadFileAsString(), "the other show's kit");

    // Replace, then "Kit only": the kit is written there.
    dialogs.clear();
    dialogs.files().push_back (folder.getChildFile ("Show 26.12"));
    // The buttons are taken in the order the boxes open: replace first, then the samples question.
    dialogs.buttons().push_back (0);   // "Replace"
    dialogs.buttons().push_back (1);   // "Kit only"
    actions.saveKit();
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    ASSERT_EQ (dialogs.asked().size(), 3u);
    EXPECT_EQ (dialogs.asked()[2].box.title, "Save kit");
    EXPECT_NE (kit.loadFileAsString(), "the other show's kit");
    EXPECT_FALSE (folder.getChildFile ("Show 26.ondrelkit").exists()) << "the name's own dot is not the kit's extension";
}

TEST_F (PadActionsTest, AKitThatCannotBeWrittenOrReadShowsTheError)
{
    load (0, "kick.wav");
    // A plain file used as the parent folder makes the write fail on any platform, without
    // depending on file permissions.
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("a file where a folder should be");
    dialogs.files().push_back (blocker.getChildFile ("Kit.ondrelkit"));
    dialogs.buttons().push_back (1);
    actions.saveKit();
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    // The chooser, the samples question and then the error box. No replace box appears, since
    // nothing exists at that path.
    ASSERT_EQ (dialogs.asked().size(), 3u);
    EXPECT_EQ (dialogs.last().box.title, "Save kit");
    EXPECT_EQ (dialogs.last().box.icon, PadDialogs::Icon::warning);
    EXPECT_EQ (dialogs.last().box.message,
               "Could not write " + blocker.getChildFile ("Kit.ondrelkit").getFullPathName() + "\nA file stands where the folder should be.");
    EXPECT_TRUE (dialogs.last().box.overWindow) << "a failed save's box opens on the window, not at the pointer";

    const auto notAKit = folder.getChildFile ("broken.ondrelkit");
    notAKit.replaceWithText ("{ not json");
    dialogs.files().push_back (notAKit);
    refreshes = 0;
    actions.loadKit();
    EXPECT_EQ (dialogs.last().box.title, "Load kit");
    EXPECT_EQ (dialogs.last().box.message, "broken.ondrelkit is not a sample pad kit.");
    // A kit that cannot be read leaves the bank alone, so there is nothing to redraw.
    EXPECT_EQ (refreshes, 0);
    EXPECT_EQ (bank.pads[0].name, "kick") << "the bank is unchanged";
}

// A missing sample does not make the load fail: the other pads are filled, the view refreshes, and
// a notice then names the file.
TEST_F (PadActionsTest, LoadingAKitNamesTheSamplesItCouldNotFind)
{
    load (0, "kick.wav");
    load (1, "snare.wav");
    const auto kit = folder.getChildFile ("Set.ondrelkit");
    juce::String error;
    // The kit is exported without copies of its samples, so deleting snare.wav below really leaves
    // pad 1 without a source.
    ASSERT_TRUE (bank.exportKit (kit, false, error)) << error;
    folder.getChildFile ("snare.wav").deleteFile();
    // Emptied so that "kick" on pad 0 can have come from the kit alone.
    bank.reset();

    dialogs.files().push_back (kit);
    refreshes = 0;
    actions.loadKit();
    EXPECT_EQ (dialogs.asked()[0].file.title, "Load sample pad kit");
    EXPECT_EQ (dialogs.asked()[0].file.initial, samplePadsFolder());
    EXPECT_EQ (dialogs.asked()[0].file.patterns, "*.ondrelkit");
    EXPECT_EQ (refreshes, 1);
    EXPECT_EQ (bank.pads[0].name, "kick");
    EXPECT_FALSE (bank.pads[1].isLoaded());

    ASSERT_EQ (dialogs.asked().size(), 2u);
    const auto& notice = dialogs.last().box;
    EXPECT_EQ (notice.icon, PadDialogs::Icon::info);
    EXPECT_EQ (notice.title, "Load kit");
    EXPECT_TRUE (notice.message.contains ("snare.wav")) << notice.message;
}

// The dialog offers the name without its extension and the actions put the extension back, so
// typing "boom" gives boom.wav. The file and the pad's name change together.
TEST_F (PadActionsTest, RenamingShowsTheNameWithoutItsExtension)
{
    load (0, "kick.wav");
    dialogs.texts().push_back ({ true, "boom" });
    actions.runMenuItem (0, Item::renameItem);
    ASSERT_EQ (dialogs.asked().size(), 1u);
    // Read before the next rename, which adds to the recorded list and may move this entry.
    const auto& request = dialogs.last().text;
    EXPECT_EQ (request.title, "Rename sample");
    EXPECT_EQ (request.message, "The file will be renamed on disk:\n" + folder.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (request.text, "kick");
    EXPECT_EQ (request.label, "New name (extension stays .wav)");
    EXPECT_EQ (request.confirmButton, "Rename");
    EXPECT_EQ (request.cancelButton, "Cancel");
    EXPECT_TRUE (folder.getChildFile ("boom.wav").existsAsFile());
    EXPECT_EQ (bank.pads[0].name, "boom");

    // A file without a dot: the whole name, no extension.
    const auto readme = folder.getChildFile ("README");
    ASSERT_TRUE (folder.getChildFile ("boom.wav").copyFileTo (readme));
    // Setting the path is enough, since the rename dialog is filled from the path and not from the
    // loaded sample.
    bank.pads[1].path = readme.getFullPathName();
    // With no text queued the dialog answers "not confirmed", so the file must keep its name.
    actions.renameSample (1);
    EXPECT_EQ (dialogs.last().text.text, "README");
    EXPECT_EQ (dialogs.last().text.label, "New name (extension stays )");
    EXPECT_TRUE (readme.existsAsFile()) << "cancelled";
}

TEST_F (PadActionsTest, ARenameThatFailsShowsItsErrorAndAMissingFileShowsNothing)
{
    load (0, "kick.wav");
    load (1, "snare.wav");
    // The new name would be snare.wav, which pad 1's file already has, so the rename must fail.
    dialogs.texts().push_back ({ true, "snare" });
    refreshes = 0;
    actions.renameSample (0);
    ASSERT_EQ (dialogs.asked().size(), 2u);
    EXPECT_EQ (dialogs.last().box.title, "Rename sample");
    EXPECT_EQ (dialogs.last().box.icon, PadDialogs::Icon::warning);
    EXPECT_TRUE (dialogs.last().box.message.contains ("snare")) << dialogs.last().box.message;
    // The failed rename leaves the pad as it was and asks for no refresh.
    EXPECT_EQ (refreshes, 0);

    // The pad still holds the path of the deleted file. Both this and a pad without a file return
    // before any dialog opens.
    folder.getChildFile ("kick.wav").deleteFile();
    dialogs.clear();
    actions.renameSample (0);
    actions.renameSample (2);   // an empty pad
    EXPECT_TRUE (dialogs.asked().empty());
}

} // namespace
