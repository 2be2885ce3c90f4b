/*
 * Exercises the whole pad editor on a bank of its own: layout, selection, knobs, drag and drop,
 * keys, MIDI learn, recording and kits. The fixture replaces the outside world with values the
 * tests control, such as dialog answers, MIDI devices, record sources and held keys. Tests act
 * through the panel, its cells or its controls and then read the bank, or change the bank and look
 * at the controls. Time passes by calling tick by hand, which brings the panel up to date with the
 * bank. A counter on the bank's change callback shows whether an action was reported as an edit.
 */
#include "FixedPadDialogs.h"
#include "PadViewTestSupport.h"

#include "AllocationCounter.h"
#include "MenuWalk.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "engine/MidiInputPorts.h"
#include "pads/views/PadPanel.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using PanelTestTap = SamplePads::RecordingTap;

/** MIDI inputs a test lists itself. */
class ListedMidiInputs final : public MidiInputPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> availableInputs() override { return devices; }
    // Gives back no input, so these tests never open a MIDI device.
    std::unique_ptr<OpenMidiInput> open (const juce::String&, juce::MidiInputCallback&) override { return {}; }

    juce::Array<juce::MidiDeviceInfo> devices;
};

/** The pad editor over a bank of its own, with fixed dialog answers, listed MIDI inputs,
    record sources and keys the test holds down. */
class PadPanelTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        folder = tempHome.home().getChildFile ("samples");
        folder.createDirectory();
        // Counts reported edits. Many tests rely on the difference between a change by the user,
        // which counts, and a control merely following the bank, which does not.
        bank.onChange = [this] { ++changes; };
        bank.recordSourceProvider = [this] { return sources; };
        panel = std::make_unique<PadPanel> (bank);
        panel->midiInputs = &inputs;
        // Tests decide which keys are down through keysDown, since the real keyboard state would
        // make them depend on the machine.
        panel->isKeyDown = [this] (int code) { return keysDown.contains (code); };
        panel->onPin = [this] { calls.add ("pin"); };
        panel->onOpeningSize = [this] { calls.add ("opening size"); };
        panel->onShowListing = [this] { calls.add ("listing"); };
        // Whatever building the panel reported is dropped, so each test starts its count from 0.
        changes = 0;
    }

    void TearDown() override
    {
        // The panel goes first, while the hooks and the members its callbacks write to still
        // exist. By declaration order alone, calls would be destroyed before the panel.
        panel.reset();
        // The hooks are reached through functions and outlive the fixture, so one left set would
        // act in the next test.
        undoRedoHook() = nullptr;
        commandForKeyHook() = nullptr;
        commandNameHook() = nullptr;
    }

    // The default of 4800 frames is 0.1 s at 48 kHz.
    juce::File tone (const juce::String& name, int frames = 4800) { return test::padToneFile (folder, name, frames); }
    void load (int pad, const juce::String& name = {})
    {
        // Without a name the file is called after the index, so load (3) fills the pad shown as
        // Pad 4 with "s3".
        ASSERT_TRUE (bank.loadSample (pad, tone (name.isEmpty() ? "s" + juce::String (pad) + ".wav" : name)));
    }

    PadCell& cell (int pad) { return *panel->cells[(size_t) pad]; }

    /** The selection as pad numbers 1..16 ("2,3,4"). */
    juce::String selected() const
    {
        juce::StringArray numbers;
        for (const auto pad : panel->getSelection())
            numbers.add (juce::String (pad + 1));
        return numbers.joinIntoString (",");
    }

    // Takes the index from 0, while selected() gives numbers from 1: click (1) reads back as "2".
    void click (int pad, juce::ModifierKeys mods = {}) { panel->selectPad (pad, mods); }

    /** Runs ticks up to and including the next one that rebuilds the two lists. */
    void tickToListRefresh()
    {
        // This many ticks in a row contain a refresh wherever the panel's count stands at the
        // start, so a test need not know how many ticks went before.
        for (int i = 0; i < PadPanel::ticksPerListRefresh; ++i)
            panel->tick();
    }

    // The synchronous notification runs the button's handlers before this returns, so the result
    // can be checked on the next line.
    void toggle (juce::Button& b) { b.setToggleState (! b.getToggleState(), juce::sendNotificationSync); }
    static void press (juce::Button& b)
    {
        // Calls the handler directly, without a mouse event. A button without a handler does
        // nothing, and the check that follows is what fails.
        if (b.onClick)
            b.onClick();
    }

    static juce::MidiDeviceInfo device (const juce::String& name, const juce::String& id) { return { name, id }; }

    test::FixedPadDialogs dialogs;
    test::HeardAnnouncements heard;
    SamplePads bank;
    ListedMidiInputs inputs;
    // The box cannot use these ids as they are, because JUCE keeps item id 0 for "nothing
    // selected". The panel adds 1, so these two become items 2 and 5002.
    std::vector<RecordSource> sources { { 1, "Mic", true }, { 5001, "Bus 1", true } };
    juce::Array<int> keysDown;
    std::unique_ptr<PadPanel> panel;
    juce::File folder;
    juce::StringArray calls;
    int changes = 0;
};

//==============================================================================
TEST_F (PadPanelTest, TheLayoutIsTheFixedTableAtTheOpeningSize)
{
    EXPECT_EQ (panel->getWidth(), 728);
    EXPECT_EQ (panel->getHeight(), 730);
    // Columns step by 172 + 8 and rows by 108 + 8. Cell 5 is in column 1 and row 1, at 8 + 180 =
    // 188 and 40 + 116 = 156. The last column ends at 548 + 172 = 720, which leaves the same
    // margin of 8 on the right.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (cell (i).getBounds(), juce::Rectangle<int> (8 + 180 * (i % 4), 40 + 116 * (i / 4), 172, 108)) << i;
    EXPECT_EQ (panel->waveEdit.getBounds(), juce::Rectangle<int> (8, 546, 712, 146));

    // The title label and the master caption are expected with empty bounds: they exist but take
    // no room in this layout.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] = {
        { &panel->stopButton, { 10, 8, 30, 28 } },         { &panel->velButton, { 44, 9, 44, 26 } },
        { &panel->normButton, { 92, 9, 50, 26 } },         { &panel->midiInLabel, { 156, 0, 46, 44 } },
        { &panel->midiPortBox, { 202, 9, 112, 26 } },      { &panel->channelLabel, { 322, 0, 22, 44 } },
        { &panel->channelBox, { 344, 9, 52, 26 } },        { &panel->infoLabel, { 404, 0, 56, 44 } },
        { &panel->undoButton, { 466, 8, 30, 28 } },        { &panel->redoButton, { 496, 8, 30, 28 } },
        { &panel->masterKnob, { 538, 11, 22, 22 } },       { &panel->masterValueLabel, { 562, 0, 56, 44 } },
        { &panel->listButton, { 628, 8, 30, 28 } },        { &panel->pinButton, { 658, 8, 30, 28 } },
        { &panel->moreButton, { 688, 8, 30, 28 } },        { &panel->padNameLabel, { 8, 520, 200, 26 } },
        { &panel->sampleInfoLabel, { 208, 520, 200, 26 } }, { &panel->chokeLabel, { 408, 520, 40, 26 } },
        { &panel->chokeBox, { 448, 522, 70, 22 } },        { &panel->renameButton, { 518, 520, 70, 26 } },
        { &panel->playButton, { 594, 520, 60, 26 } },      { &panel->clearButton, { 660, 520, 60, 26 } },
        { &panel->noteLabel, { 8, 698, 66, 28 } },         { &panel->noteField, { 74, 700, 44, 24 } },
        { &panel->ccLabel, { 124, 698, 24, 28 } },         { &panel->ccField, { 148, 700, 44, 24 } },
        { &panel->learnButton, { 200, 700, 56, 24 } },     { &panel->keyLabel, { 266, 698, 28, 28 } },
        { &panel->recSourceBox, { 452, 700, 150, 24 } },   { &panel->recButton, { 608, 698, 56, 28 } },
        { &panel->recTimeLabel, { 664, 698, 56, 28 } },    { &panel->titleLabel, { 0, 0, 0, 0 } },
        { &panel->masterCaption, { 0, 0, 0, 0 } },
    };
    for (const auto& [component, bounds] : table)
        EXPECT_EQ (component->getBounds(), bounds) << component->getTitle() << " / " << component->getName();

    // The key button has its own place in the free slot of the bottom row.
    const auto key = panel->keyCaptureButton.getBounds();
    EXPECT_TRUE (panel->keyCaptureButton.isVisible());
    EXPECT_EQ (panel->keyCaptureButton.getParentComponent(), panel.get());
    // Its limits come from its neighbours: the key label ends at 266 + 28 = 294 and the record
    // source box starts at 452.
    EXPECT_GE (key.getX(), 294);
    EXPECT_LE (key.getRight(), 452);
    EXPECT_EQ (key.getY(), 700);
    EXPECT_EQ (key.getHeight(), 24);
}

TEST_F (PadPanelTest, PaintFillsTheHeaderAndDrawsTheTwoLines)
{
    const auto image = test::paintedImageOf (*panel);
    // The points are chosen clear of the child components. Column 150 lies between the normalise
    // button's end at 142 and the MIDI label's start at 156.
    EXPECT_EQ (image.getPixelAt (150, 20).getARGB(), 0xff2a2a2eu);
    // Cells begin at row 40, so the line at row 43 shows only in the gaps, here between 180 and
    // 188.
    EXPECT_EQ (image.getPixelAt (184, 43).getARGB(), 0xff151517u) << "between two cells";
    EXPECT_EQ (image.getPixelAt (4, 514).getARGB(), 0xff151517u);
    EXPECT_EQ (image.getPixelAt (4, 300).getARGB(), 0xff2c2c30u);
}

TEST_F (PadPanelTest, TheNoteAndCcFieldsCommitDigitsHeldToAMidiNumber)
{
    // An empty field means no assignment, -1, which must stay apart from the valid number 0.
    // Numbers above 127 are held to 127, not refused.
    const std::pair<const char*, int> table[] = { { "", -1 }, { "0", 0 }, { "127", 127 }, { "128", 127 }, { "999", 127 }, { "40", 40 } };
    for (const auto& [text, value] : table)
        EXPECT_EQ (PadPanel::fieldNumber (text), value) << text;

    click (2);
    // The text is set without a notification, so the commit that follows is the one thing that can
    // reach the bank. Return, a direct commit and leaving the field are each tried.
    panel->noteField.setText ("40", juce::dontSendNotification);
    panel->noteField.onReturnKey();
    EXPECT_EQ (bank.pads[2].midiNote.load(), 40);
    EXPECT_EQ (changes, 1);

    panel->ccField.setText ("", juce::dontSendNotification);
    panel->commitCc();
    EXPECT_EQ (bank.pads[2].cc.load(), -1);
    panel->ccField.setText ("999", juce::dontSendNotification);
    panel->ccField.onLeaving();
    EXPECT_EQ (bank.pads[2].cc.load(), 127);

    // The fields take digits only, at most three.
    panel->noteField.setText ({}, juce::dontSendNotification);
    // The letter is dropped before the length is cut. Cutting first would leave "12a" and then
    // "12".
    panel->noteField.insertTextAtCaret ("12a345");
    EXPECT_EQ (panel->noteField.getText(), "123");

    // The fields show the current pad's numbers; nothing for none.
    bank.pads[5].midiNote.store (-1);
    bank.pads[5].cc.store (7);
    click (5);
    EXPECT_EQ (panel->noteField.getText(), "");
    EXPECT_EQ (panel->ccField.getText(), "7");
}

TEST_F (PadPanelTest, TheMasterValueReadsMinusInfinityBelowMinus59Point5)
{
    // The limit itself still reads "-inf" and the first tenth above it is a number. A plus sign
    // appears only above 0. The bank keeps the exact value in each case, also where the text says
    // "-inf".
    const std::pair<float, const char*> table[] = { { -60.0f, "-inf" }, { -59.5f, "-inf" }, { -59.4f, "-59.4 dB" },
                                                     { 0.0f, "0.0 dB" }, { 3.0f, "+3.0 dB" }, { -12.0f, "-12.0 dB" } };
    for (const auto& [db, text] : table)
    {
        panel->masterKnob.setValue (db);
        EXPECT_EQ (panel->masterValueLabel.getText(), text) << db;
        EXPECT_FLOAT_EQ (bank.masterGainDb, db);
    }
    // One report for each value set in the loop.
    EXPECT_EQ (changes, 6);

    // The timer follows a change made elsewhere without writing it back.
    changes = 0;
    // Set on the bank directly. If the knob reported the value it is given by the tick, following
    // the bank would count as an edit of its own.
    bank.setMasterGain (-20.0f);
    panel->tick();
    EXPECT_FLOAT_EQ (panel->masterKnob.getValue(), -20.0f);
    EXPECT_EQ (panel->masterValueLabel.getText(), "-20.0 dB");
    EXPECT_EQ (changes, 0);
}

TEST_F (PadPanelTest, TheSampleLineShowsLengthRateAndThePlayedPart)
{
    ASSERT_TRUE (bank.loadSample (0, tone ("Loop.wav", 120000)));   // 2.5 s at 48 kHz
    // Start and end are fractions of the length: (1.0 - 0.5) x 2.5 s = 1.25 s.
    bank.setStartEnd (0, 0.5f, 1.0f);
    panel->refresh();
    EXPECT_EQ (panel->sampleInfoLabel.getText(), "2.50 s   48000 Hz   play 1.25 s");
    EXPECT_EQ (panel->padNameLabel.getText(), "Pad 1  -  Loop");

    // The trim strip's changes update the line.
    panel->waveEdit.endProxy.getActions().setValue (2.0);
    EXPECT_EQ (panel->sampleInfoLabel.getText(), "2.50 s   48000 Hz   play 0.75 s");

    click (1);
    EXPECT_EQ (panel->sampleInfoLabel.getText(), "");
    EXPECT_EQ (panel->padNameLabel.getText(), "Pad 2");
}

//==============================================================================
TEST_F (PadPanelTest, ShiftSelectsFromAFixedAnchorAndCtrlNeverRemovesTheLastPad)
{
    EXPECT_EQ (selected(), "1");
    // A plain click sets the anchor, here index 1. Shift clicks select from it to the clicked pad
    // and replace the earlier range, so a second one can also shrink the selection.
    click (1);
    click (6, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selected(), "2,3,4,5,6,7");
    EXPECT_EQ (panel->getCurrentPad(), 6);
    EXPECT_EQ (panel->infoLabel.getText(), "6 selected: knob moves all");
    click (3, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (selected(), "2,3,4");
    EXPECT_EQ (panel->getAnchorPad(), 1);

    // Ctrl on the only pad keeps it; Ctrl removing the current pad makes the lowest current.
    click (9);
    // The selection is never left empty: removing its only pad is ignored.
    click (9, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (selected(), "10");
    EXPECT_EQ (panel->getCurrentPad(), 9);
    EXPECT_EQ (panel->infoLabel.getText(), "Drag = move pad");

    // Adding a pad also makes it current. Taking the current pad out again hands that role to the
    // lowest pad left, index 9 rather than 12.
    click (12, juce::ModifierKeys::ctrlModifier);
    click (4, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (panel->getCurrentPad(), 4);
    click (4, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (selected(), "10,13");
    EXPECT_EQ (panel->getCurrentPad(), 9);
    EXPECT_EQ (panel->getAnchorPad(), 4) << "a Ctrl click moves the anchor even when it removes";

    // The cells show it.
    EXPECT_TRUE (cell (9).selected && cell (9).current);
    EXPECT_TRUE (cell (12).selected && ! cell (12).current);
    EXPECT_FALSE (cell (4).selected);

    // Selecting all pads leaves the current one where it was.
    panel->selectAll();
    EXPECT_EQ (panel->getSelection().size(), 16u);
    EXPECT_EQ (panel->getCurrentPad(), 9);
}

TEST_F (PadPanelTest, OneKnobMovesEverySelectedPadEachHeldOnItsOwn)
{
    bank.setPadGain (2, -10.0f);
    bank.setPadGain (4, 5.0f);
    // The gains were set on the bank, so the knobs must take them over before one is moved. The
    // other pads move by the difference from the knob's old value.
    panel->refresh();
    click (0);
    click (2, juce::ModifierKeys::ctrlModifier);
    click (4, juce::ModifierKeys::ctrlModifier);

    // Pad 1 goes from 0 to 3, a step of +3. The others take the step, not the value: -10 becomes
    // -7, and 5 would become 8 but stops at the top of the range, 6.
    cell (0).knob.setValueByUser (3.0f);
    EXPECT_FLOAT_EQ (bank.pads[0].gainDb, 3.0f);
    EXPECT_FLOAT_EQ (bank.pads[2].gainDb, -7.0f);
    EXPECT_FLOAT_EQ (bank.pads[4].gainDb, 6.0f);
    EXPECT_FLOAT_EQ (cell (2).knob.getValue(), -7.0f);
    EXPECT_FLOAT_EQ (cell (4).knob.getValue(), 6.0f);

    // Pad 1 alone moves no other; an unselected pad's knob moves only itself.
    click (0);
    cell (0).knob.setValueByUser (0.0f);
    EXPECT_FLOAT_EQ (bank.pads[2].gainDb, -7.0f);
    click (2, juce::ModifierKeys::ctrlModifier);
    // Pads 1 and 3 are selected and pad 8 is not, so its knob must leave them alone.
    cell (7).knob.setValueByUser (-3.0f);
    EXPECT_FLOAT_EQ (bank.pads[0].gainDb, 0.0f);
    EXPECT_FLOAT_EQ (bank.pads[2].gainDb, -7.0f);
}

TEST_F (PadPanelTest, ResettingASelectedKnobPutsAllSelectedPadsAtZero)
{
    for (const int pad : { 1, 2, 3, 4, 9 })
        bank.setPadGain (pad, -8.0f);
    panel->refresh();
    click (1);
    click (4, juce::ModifierKeys::shiftModifier);
    const auto alt = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier;
    // An Alt press on one knob resets it, and since its pad is selected, the other selected pads
    // too.
    cell (3).knob.mouseDown (test::pressOn (cell (3).knob, alt));
    for (const int pad : { 1, 2, 3, 4 })
    {
        EXPECT_FLOAT_EQ (bank.pads[(size_t) pad].gainDb, 0.0f) << pad;
        // The bank holds the gain twice, in decibels and as a factor, and both must be reset: 0 dB
        // is a factor of 1.
        EXPECT_FLOAT_EQ (bank.pads[(size_t) pad].gain.load(), 1.0f) << pad;
        EXPECT_FLOAT_EQ (cell (pad).knob.getValue(), 0.0f) << pad;
    }

    cell (9).knob.mouseDown (test::pressOn (cell (9).knob, alt));
    EXPECT_FLOAT_EQ (bank.pads[9].gainDb, 0.0f);
    // Pad 2 is moved off zero so that a reset reaching the selected pads would show.
    bank.setPadGain (1, -4.0f);
    cell (9).knob.mouseDown (test::pressOn (cell (9).knob, alt));
    EXPECT_FLOAT_EQ (bank.pads[1].gainDb, -4.0f) << "an unselected pad's reset touches only itself";
}

TEST_F (PadPanelTest, FilesDroppedOnACellFillItAndTheEmptyPadsAfterIt)
{
    load (3);
    const juce::Array<juce::File> three { tone ("a.wav"), tone ("b.wav"), tone ("c.wav") };
    // The first file goes to the pad dropped on and the rest look for empty pads after it. Index 3
    // is taken, so b and c land on 4 and 5, and the first pad filled becomes the selection.
    panel->loadFilesIntoPads (2, three);
    EXPECT_EQ (bank.pads[2].name, "a");
    EXPECT_EQ (bank.pads[3].name, "s3");
    EXPECT_EQ (bank.pads[4].name, "b");
    EXPECT_EQ (bank.pads[5].name, "c");
    EXPECT_EQ (selected(), "3");
    EXPECT_EQ (panel->padNameLabel.getText(), "Pad 3  -  a");

    // Through the cell's own drop, a folder left out.
    const auto sub = folder.getChildFile ("sub");
    sub.createDirectory();
    cell (10).filesDropped ({ sub.getFullPathName(), tone ("d.wav").getFullPathName() }, 5, 5);
    EXPECT_EQ (bank.pads[10].name, "d");
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ sub.getFullPathName() }));

    // On the panel: into the empty pads from pad 1; with every pad loaded nothing loads.
    panel->filesDropped ({ tone ("e.wav").getFullPathName() }, 0, 0);
    EXPECT_EQ (bank.pads[0].name, "e");
    // Fills what is still empty, so that the next drop finds no free pad. It must then load
    // nothing rather than overwrite a sample.
    for (int pad = 0; pad < 16; ++pad)
        if (! bank.pads[(size_t) pad].isLoaded())
            load (pad);
    const auto before = bank.pads[0].name;
    panel->filesDropped ({ tone ("f.wav").getFullPathName() }, 0, 0);
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_NE (bank.pads[(size_t) pad].name, "f");
    EXPECT_EQ (bank.pads[0].name, before);
    panel->loadFilesIntoPads (4, {});
    // Pad 11 is still selected from the drop on its own cell, so the two drops on the panel itself
    // did not move the selection either.
    EXPECT_EQ (selected(), "11") << "an empty list changes nothing";
}

TEST_F (PadPanelTest, ADraggedPadSwapsWithTheCellItIsReleasedOver)
{
    load (1, "two.wav");
    load (8, "nine.wav");
    bank.pads[1].key = 'W';
    bank.pads[8].key = 'Z';
    bank.setPadGain (1, -5.0f);
    // Selects two pads that have no part in the drag, so a selection changed too early can be told
    // from the one the swap makes.
    click (3);
    click (5, juce::ModifierKeys::ctrlModifier);

    // Drag positions are in screen coordinates, so the panel can find the cell under the pointer
    // whichever cell sends them.
    const auto over = [this] (int pad) { return cell (pad).getScreenBounds().getCentre(); };
    EXPECT_EQ (panel->padIndexAt (over (8)), 8);
    EXPECT_EQ (panel->padIndexAt (juce::Point<int> (100, 20) + panel->getScreenPosition()), -1);

    // While dragging, the cell under the pointer is marked.
    cell (1).onDragMove (1, over (8));
    // One cell at most is marked: moving on must clear the last mark, and letting go anywhere must
    // clear it too.
    EXPECT_TRUE (cell (8).dropTarget);
    cell (1).onDragMove (1, over (9));
    EXPECT_FALSE (cell (8).dropTarget);
    EXPECT_TRUE (cell (9).dropTarget);

    // Released over the header or the cell itself: nothing.
    cell (1).onDragEnd (1, juce::Point<int> (100, 20) + panel->getScreenPosition());
    cell (1).onDragEnd (1, over (1));
    EXPECT_EQ (bank.pads[1].name, "two");
    EXPECT_FALSE (cell (9).dropTarget);
    EXPECT_EQ (selected(), "4,6");

    // The sample and its gain change places, keys belong to the position and stay, and the
    // selection follows the dragged pad to its new place.
    cell (1).onDragEnd (1, over (8));
    EXPECT_EQ (bank.pads[1].name, "nine");
    EXPECT_EQ (bank.pads[8].name, "two");
    EXPECT_FLOAT_EQ (bank.pads[8].gainDb, -5.0f);
    EXPECT_FLOAT_EQ (cell (8).knob.getValue(), -5.0f);
    EXPECT_EQ (bank.pads[1].key, 'W') << "keys stay with the positions";
    EXPECT_EQ (bank.pads[8].key, 'Z');
    EXPECT_EQ (selected(), "9");
}

//==============================================================================
TEST_F (PadPanelTest, KeyCaptureAssignsClearsKeepsOrRefusesTheKey)
{
    // Stands in for the program's key commands: M belongs to a command and other keys do not. The
    // second hook turns the command's id into the name shown in the refusal.
    commandForKeyHook() = [] (const juce::KeyPress& k)
    {
        return k.getKeyCode() == 'M' ? juce::String ("mixer.mute") : juce::String();
    };
    commandNameHook() = [] (const juce::String&) { return juce::String ("Mute selected"); };
    // Pad 10 starts with the key that pad 4 will take, since a key may belong to one pad only.
    bank.pads[9].key = 'Q';
    bank.pads[3].key = 'R';

    panel->startKeyLearn (3);
    EXPECT_TRUE (panel->isKeyCaptureOn());
    EXPECT_EQ (selected(), "4");
    EXPECT_EQ (heard.texts.strings.getLast(), "Pad 4: press a computer key, Backspace clears, Escape cancels");
    EXPECT_EQ (panel->keyCaptureButton.getButtonText(), "Press key...");
    EXPECT_EQ (panel->infoLabel.getText(), "Press a computer key (Backspace = clear, Esc = cancel)");

    struct Step
    {
        juce::KeyPress key;
        int expected;
        const char* what;
    };
    // The steps build on each other: each expected key is what the step before left unless this
    // one changes it. So the refused M still shows the key set by Shift+Escape. Escape cancels
    // only without a modifier.
    const Step steps[] = {
        { juce::KeyPress ('q'), 'Q', "q taken from pad 10" },
        { juce::KeyPress (juce::KeyPress::escapeKey), 'Q', "Escape keeps it" },
        { juce::KeyPress (juce::KeyPress::backspaceKey), 0, "Backspace clears" },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), juce::KeyPress::escapeKey, "Shift+Escape" },
        { juce::KeyPress ('M'), juce::KeyPress::escapeKey, "a command's key is refused" },
        { juce::KeyPress (juce::KeyPress::deleteKey), 0, "Delete clears" },
    };
    for (const auto& step : steps)
    {
        panel->startKeyLearn (3);
        // Each of these keys is claimed and ends the capture, also when it is cancelled or
        // refused.
        EXPECT_TRUE (panel->keyPressed (step.key)) << step.what;
        EXPECT_FALSE (panel->isKeyCaptureOn()) << step.what;
        EXPECT_EQ (bank.pads[3].key, step.expected) << step.what;
    }
    // The pad that had Q lost it when pad 4 took it.
    EXPECT_EQ (bank.pads[9].key, 0);
    EXPECT_EQ (dialogs.last().box.title, "Shortcut already used");
    EXPECT_TRUE (dialogs.last().box.message.contains ("Mute selected"));
    EXPECT_EQ (panel->keyCaptureButton.getButtonText(), "-");

    // The key button starts capture too and shows the pad's key.
    bank.pads[3].key = 'T';
    panel->refresh();
    EXPECT_EQ (panel->keyCaptureButton.getButtonText(), "T");
    toggle (panel->keyCaptureButton);
    EXPECT_TRUE (panel->isKeyCaptureOn());
    EXPECT_EQ (panel->keyCaptureButton.getButtonText(), "Press key...");
    panel->keyPressed (juce::KeyPress ('y'));
    // Letters are stored as capitals, so a key works the same whichever case the press arrives in.
    EXPECT_EQ (bank.pads[3].key, 'Y');
}

TEST_F (PadPanelTest, AHeldKeyPlaysItsPadOnceUntilItIsReleased)
{
    load (6);
    bank.pads[6].key = 'Q';
    auto& trigger = bank.pads[6].trigger;

    // Marks the key as physically down, which the panel asks about when key states change.
    keysDown.add ('Q');
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('q')));
    EXPECT_FLOAT_EQ (trigger.load(), 1.0f);
    EXPECT_EQ (selected(), "7");
    EXPECT_EQ (panel->getHeldKeys(), juce::Array<int> { 'Q' });

    // The system's auto-repeat: presses without a release play nothing more.
    trigger.store (0.0f);
    // The repeats are still claimed, so they do not travel on as unhandled keys, but the trigger
    // stays at 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('q')));
    EXPECT_FLOAT_EQ (trigger.load(), 0.0f);
    EXPECT_FALSE (panel->keyStateChanged (true));
    EXPECT_EQ (panel->getHeldKeys().size(), 1);

    // The release is noticed by asking about each held key. Until the panel has dropped it from
    // its list, another press would count as a repeat.
    keysDown.clear();
    EXPECT_FALSE (panel->keyStateChanged (false));
    EXPECT_TRUE (panel->getHeldKeys().isEmpty());
    // Shift does not stop a pad's key from playing, and the trigger had been set to 0 before, so
    // this is a new start.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('Q', juce::ModifierKeys::shiftModifier, 'Q')));
    EXPECT_FLOAT_EQ (trigger.load(), 1.0f);

    // Keys no pad has, and Alt, are not taken.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('q', juce::ModifierKeys::altModifier, 0)));
}

TEST_F (PadPanelTest, CtrlZUndoesCtrlShiftZRedoesAndCtrlASelectsAll)
{
    juce::Array<bool> steps;
    // The lambda refers to the local array, so the hook must be emptied before that array goes
    // away.
    undoRedoHook() = [&steps] (bool redo) { steps.add (redo); };
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    // Adding Alt makes it a different shortcut, and the key is left for others.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0)));
    EXPECT_EQ (steps, (juce::Array<bool> { false, true }));

    press (panel->undoButton);
    press (panel->redoButton);
    EXPECT_EQ (steps, (juce::Array<bool> { false, true, false, true }));

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (panel->getSelection().size(), 16u);
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0)));

    undoRedoHook() = nullptr;
    press (panel->undoButton);   // without a hook nothing happens
}

TEST_F (PadPanelTest, MidiLearnFollowsTheCurrentPadAndEndsWhenTheBankCompletesIt)
{
    panel->startMidiLearn (3);
    EXPECT_TRUE (panel->isMidiLearnOn());
    EXPECT_EQ (bank.learnPad.load(), 3);
    EXPECT_EQ (heard.texts.strings.getLast(), "Pad 4: play a MIDI note or move a controller");
    EXPECT_EQ (panel->infoLabel.getText(), "Play a MIDI note or move a controller");

    // While learning is on, selecting another pad moves the target along, so the note goes to the
    // pad the user is looking at.
    click (7);
    EXPECT_EQ (bank.learnPad.load(), 7);

    panel->tick();
    EXPECT_TRUE (panel->isMidiLearnOn()) << "still waiting";

    changes = 0;
    // The bank stores the note as soon as the message arrives. The panel's own learn state, field
    // and hint are read only after its next tick.
    bank.handleMidi (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    EXPECT_EQ (bank.pads[7].midiNote.load(), 40);
    panel->tick();
    EXPECT_FALSE (panel->isMidiLearnOn());
    EXPECT_EQ (panel->noteField.getText(), "40");
    EXPECT_EQ (panel->infoLabel.getText(), "Drag = move pad");
    // The learned note is reported as one edit.
    EXPECT_EQ (changes, 1);

    // The Learn button: on aims at the current pad, off clears the bank's pending pad.
    toggle (panel->learnButton);
    EXPECT_EQ (bank.learnPad.load(), 7);
    // Switching learn off must also withdraw the request from the bank, or the next note played
    // would still be assigned.
    toggle (panel->learnButton);
    EXPECT_EQ (bank.learnPad.load(), -1);
}

//==============================================================================
TEST_F (PadPanelTest, AMidiInputThatIsGoneShowsAllPortsAndTheBankKeepsIt)
{
    EXPECT_EQ (panel->midiPortBox.getNumItems(), 1);
    EXPECT_EQ (panel->midiPortBox.getText(), "All ports");

    inputs.devices = { device ("Keys", "id-keys"), device ("Pads", "id-pads"), device ("", "id-nameless") };
    panel->refreshMidiPorts();
    EXPECT_EQ (panel->midiPortBox.getNumItems(), 3) << "a device without a name is not listed";
    // Item 1 is "All ports", so devices count from 2: Keys is 2 and Pads is 3. The nameless device
    // takes no number.
    EXPECT_EQ (panel->midiPortBox.getItemId (2), 3);

    panel->midiPortBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (bank.midiPort, "id-pads");
    EXPECT_EQ (changes, 1);
    panel->midiPortBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (bank.midiPort, "*");
    panel->midiPortBox.setSelectedId (3, juce::sendNotificationSync);

    // Pads is unplugged. The box can only show what is listed, but the user's choice must survive,
    // so the rebuild may neither write the box's new text to the bank nor count as an edit.
    inputs.devices = { device ("Keys", "id-keys") };
    changes = 0;
    tickToListRefresh();
    EXPECT_EQ (panel->midiPortBox.getText(), "All ports");
    EXPECT_EQ (bank.midiPort, "id-pads");
    EXPECT_EQ (changes, 0);

    // Because the bank still holds the id, the choice comes back by itself when the device does.
    inputs.devices = { device ("Keys", "id-keys"), device ("Pads", "id-pads") };
    tickToListRefresh();
    EXPECT_EQ (panel->midiPortBox.getText(), "Pads");
}

TEST_F (PadPanelTest, TheHeaderControlsWriteTheBank)
{
    // Both switches are on in a new bank, so one toggle turns them off.
    toggle (panel->velButton);
    EXPECT_FALSE (bank.velocity.load());
    toggle (panel->normButton);
    EXPECT_FALSE (bank.normalize.load());
    // Item ids are one above the channel because id 1 is "All": channel 10 is id 11, and the 16
    // channels with "All" make 17 items.
    panel->channelBox.setSelectedId (11, juce::sendNotificationSync);
    EXPECT_EQ (bank.midiChannel, 10);
    EXPECT_EQ (changes, 3);
    EXPECT_EQ (panel->channelBox.getItemText (0), "All");
    EXPECT_EQ (panel->channelBox.getNumItems(), 17);

    press (panel->stopButton);
    // The button only leaves a request in the bank. Nothing in this test processes it.
    EXPECT_TRUE (bank.stopAllRequest.load());

    press (panel->listButton);
    press (panel->pinButton);
    panel->runMoreItem (4);
    EXPECT_EQ (calls.joinIntoString ("|"), "listing|pin|opening size");

    EXPECT_EQ (test::idsOf (panel->buildMoreMenu()), (juce::Array<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (test::findItem (panel->buildMoreMenu(), 4)->text, "Back to the opening size");
    panel->runMoreItem (3);
    EXPECT_EQ (panel->getSelection().size(), 16u);
}

TEST_F (PadPanelTest, TheLowerAreaActsOnTheCurrentPad)
{
    load (4, "Snare.wav");
    click (4);
    press (panel->playButton);
    EXPECT_FLOAT_EQ (bank.pads[4].trigger.load(), 1.0f);

    // The same offset by one: id 1 is "-" for no group, so id 3 is group 2, and 9 items make 8
    // groups.
    panel->chokeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (bank.pads[4].choke.load(), 2);
    EXPECT_EQ (panel->chokeBox.getNumItems(), 9);
    EXPECT_EQ (panel->chokeBox.getItemText (0), "-");

    press (panel->renameButton);
    ASSERT_FALSE (dialogs.asked().empty());
    EXPECT_EQ (dialogs.last().text.title, "Rename sample");
    EXPECT_EQ (dialogs.last().text.text, "Snare");

    press (panel->clearButton);
    EXPECT_FALSE (bank.pads[4].isLoaded());
    EXPECT_EQ (panel->padNameLabel.getText(), "Pad 5");
    // The one question is still the one from renaming, so clearing went ahead without a
    // confirmation.
    EXPECT_EQ (dialogs.asked().size(), 1u) << "no question is asked";

    // A cell's "Clear Key Shortcut" goes through the panel.
    bank.pads[4].key = 'K';
    // The cell's menu changes a key that the panel also shows, so the request has to pass through
    // the panel.
    cell (4).runMenuItem (PadActions::clearKeyItem);
    EXPECT_EQ (bank.pads[4].key, 0);
}

TEST_F (PadPanelTest, TooltipsComeFromTheHelpTexts)
{
    EXPECT_EQ (panel->velButton.getTooltip(), helpText ("h.pad.vel"));
    EXPECT_EQ (panel->waveEdit.getTooltip(), "Waveform of the selected sample. Drag the start and end handles to trim it.");
    EXPECT_EQ (panel->undoButton.getTooltip(), "Undo the last mixer change (Ctrl+Z).");
    EXPECT_EQ (panel->undoButton.getDescription(), "Undo (Ctrl+Z)");
    EXPECT_EQ (panel->redoButton.getDescription(), "Redo (Ctrl+Shift+Z)");
    EXPECT_EQ (panel->redoButton.getTooltip(), "Redo the change you undid (Ctrl+Shift+Z).");
    EXPECT_EQ (cell (5).knob.getTooltip(), helpText ("h.pad.gain"));
    EXPECT_EQ (panel->keyCaptureButton.getTooltip(), helpText ("h.pad.key"));
    EXPECT_EQ (panel->listButton.getTitle(), "Show as a listing");
    EXPECT_EQ (panel->stopButton.getTooltip(), "Stop all playing pads.");
    EXPECT_EQ (panel->channelLabel.getText(), "Ch");
}

//==============================================================================
TEST_F (PadPanelTest, RecordsTheChosenSourceIntoTheCurrentPadAndSelectsIt)
{
    EXPECT_EQ (panel->recSourceBox.getNumItems(), 0) << "empty until the first list refresh";
    EXPECT_EQ (panel->recSourceBox.getSelectedId(), 0);
    EXPECT_EQ (panel->recSourceBox.getTextWhenNothingSelected(), "Record source...");

    // Without a source the button must spring back, or it would look as if a recording were
    // running.
    toggle (panel->recButton);
    EXPECT_FALSE (panel->recButton.getToggleState()) << "no source chosen";
    EXPECT_EQ (bank.recordingTap.state.load(), PanelTestTap::idle);

    tickToListRefresh();
    ASSERT_EQ (panel->recSourceBox.getNumItems(), 2);
    EXPECT_EQ (panel->recSourceBox.getItemId (1), 5002);
    panel->recSourceBox.setSelectedId (2, juce::sendNotificationSync);
    // The bank keeps the box's item id, which is the source's id plus 1, not the id itself.
    EXPECT_EQ (bank.recordSourceChoice, 2);

    click (5);
    toggle (panel->recButton);
    EXPECT_TRUE (panel->recButton.getToggleState());
    EXPECT_EQ (bank.recordingTap.state.load(), PanelTestTap::recording);
    EXPECT_EQ (bank.recordPad, 5);

    // The list is not rebuilt while recording.
    sources.push_back ({ 5002, "Bus 2", true });
    tickToListRefresh();
    EXPECT_EQ (panel->recSourceBox.getNumItems(), 2);

    const auto take = test::sineWave (440.0, 48000.0, 120000, 0.5f);
    // Feeds 120000 frames at 48 kHz, so the time label must read 2.5 s after the next tick.
    bank.recordingTap.feed (take.data(), take.data(), 120000);
    panel->tick();
    EXPECT_EQ (panel->recTimeLabel.getText(), "2.5 s");

    // Moving to another pad during the take must not redirect it. The recording still lands in
    // index 5, which then becomes the selection.
    click (2);
    toggle (panel->recButton);
    EXPECT_EQ (bank.recordingTap.state.load(), PanelTestTap::stopAsked);
    // The button only asks for the stop. The tap gets one more block and the panel one more tick
    // before the take is in its pad and the state is idle again.
    bank.recordingTap.feed (nullptr, nullptr, 128);
    panel->tick();
    EXPECT_EQ (bank.recordingTap.state.load(), PanelTestTap::idle);
    EXPECT_TRUE (bank.pads[5].isLoaded());
    EXPECT_EQ (selected(), "6");
    EXPECT_TRUE (panel->recTimeLabel.getText().isEmpty());
    EXPECT_FALSE (panel->recButton.getToggleState());
    EXPECT_TRUE (panel->padNameLabel.getText().startsWith ("Pad 6  -  Rec_"));

    tickToListRefresh();
    EXPECT_EQ (panel->recSourceBox.getNumItems(), 3);
    EXPECT_EQ (panel->recSourceBox.getSelectedId(), 2) << "the choice is kept";
}

TEST_F (PadPanelTest, TheTimerRepaintsACellOnlyPastItsThresholdsAndTheBarFallsToNothing)
{
    load (0);
    auto& p = bank.pads[0];
    panel->tick();
    EXPECT_FALSE (cell (0).playing);
    EXPECT_FLOAT_EQ (cell (0).level, 0.0f);

    p.playing.store (true);
    p.level.store (0.5f);
    panel->tick();
    EXPECT_TRUE (cell (0).playing);
    EXPECT_FLOAT_EQ (cell (0).level, 0.5f);

    // Compared with the level shown: 0.505 is 0.005 away from 0.5 and is skipped, while 0.52 is
    // 0.02 away and is taken.
    p.level.store (0.505f);   // within 0.01: left alone
    panel->tick();
    EXPECT_FLOAT_EQ (cell (0).level, 0.5f);
    p.level.store (0.52f);
    panel->tick();
    EXPECT_FLOAT_EQ (cell (0).level, 0.52f);

    // The voice ends: the bar falls by 0.85 a tick down to nothing, also from small levels.
    p.playing.store (false);
    p.level.store (0.0f);
    panel->tick();
    EXPECT_FALSE (cell (0).playing);
    EXPECT_NEAR (cell (0).level, 0.52f * 0.85f, 1e-5f);
    // Multiplying alone would not reach 0 here, and a step of 15 percent is smaller than 0.01 once
    // the level is below about 0.067. With nothing but the threshold the bar would freeze there,
    // so the end of the fall needs its own handling. The limit of 100 keeps a frozen bar from
    // looping for ever.
    int ticks = 0;
    while (cell (0).level > 0.0f && ticks < 100)
    {
        panel->tick();
        ++ticks;
    }
    EXPECT_FLOAT_EQ (cell (0).level, 0.0f);
    EXPECT_LT (ticks, 40);

    // A pending trigger counts as sounding.
    p.trigger.store (1.0f);
    panel->tick();
    EXPECT_TRUE (cell (0).playing);
}

TEST_F (PadPanelTest, TicksBetweenListRefreshesDoNotTouchTheHeap)
{
    load (0);
    bank.pads[0].playing.store (true);
    // One tick runs before counting starts, so work done once at the beginning is not held against
    // the later ones.
    panel->tick();
    // With the tick above this makes 21 in a row, which must stay below the next list refresh,
    // since that one may allocate.
    for (int i = 0; i < 20; ++i)
    {
        // Steps of 0.04 exceed the 0.01 threshold and the gain alternates, so the ticks have real
        // updates to make.
        bank.pads[0].level.store (0.04f * (float) i);
        bank.pads[0].gainDb = (i % 2 == 0) ? -3.0f : 0.0f;   // the knob follows
        // Armed after the test's own writes, so the count covers the tick and nothing before it.
        test::AllocationCounter::ScopedArm arm;
        panel->tick();
        EXPECT_EQ (arm.allocations(), 0u) << "tick " << i + 2;
    }
    EXPECT_FLOAT_EQ (cell (0).knob.getValue(), 0.0f);
}

TEST_F (PadPanelTest, AKitLoadShowsTheBanksNewSettings)
{
    inputs.devices = { device ("Keys", "id-keys") };
    // The device has to be listed before the kit is loaded, or the box would have no entry for the
    // kit's port.
    panel->refreshMidiPorts();
    const auto kit = tempHome.home().getChildFile ("Set.ondrelkit");
    {
        // A second bank writes the kit, with settings that differ from the tested bank's. The
        // controls can then only show them if the load brought them over.
        SamplePads other;
        other.velocity.store (false);
        other.normalize.store (false);
        other.midiChannel = 5;
        other.midiPort = "id-keys";
        juce::String error;
        ASSERT_TRUE (other.exportKit (kit, false, error)) << error;
    }

    // Answers are queued before the action that asks for them.
    dialogs.files().push_back (kit);
    panel->runMoreItem (1);
    EXPECT_EQ (dialogs.last().file.title, "Load sample pad kit");
    EXPECT_FALSE (panel->velButton.getToggleState());
    EXPECT_FALSE (panel->normButton.getToggleState());
    // Channel 5 is item 6, because item 1 is "All".
    EXPECT_EQ (panel->channelBox.getSelectedId(), 6);
    EXPECT_EQ (panel->midiPortBox.getText(), "Keys");

    // Saving asks whether to copy the samples.
    dialogs.files().push_back (tempHome.home().getChildFile ("Other.ondrelkit"));
    dialogs.buttons().push_back (1);   // "Kit only"
    panel->runMoreItem (2);
    // The save is not finished when the menu item returns, so the message loop has to run before
    // the file is looked for.
    ASSERT_TRUE (ondrel::test::runMessageLoopUntilWritten());
    EXPECT_TRUE (tempHome.home().getChildFile ("Other.ondrelkit").existsAsFile());
}

} // namespace
