/*
 * The tests call a PadCell's mouse, menu, drop and paint methods directly, without a window.
 * record() turns the cell's callbacks into short texts in one list, which is compared joined with
 * "|", so that order and arguments are checked at once. The bank is shared by the test and the
 * cell: tests write pad fields directly and then call the cell's update method where it has to
 * catch up. Painting is checked by drawing the cell into an image and reading single pixels.
 */
#include "FixedPadDialogs.h"
#include "PadViewTestSupport.h"

#include "MenuWalk.h"
#include "TempHome.h"
#include "pads/views/PadCell.h"
#include "ui/LearnClickers.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** A mouse event on the component at `at`, pressed at `down`. */
juce::MouseEvent cellMouse (juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    // Both points are relative to the component. The final false says the mouse was not dragged,
    // and it stays so for drag events too, so the cell has to judge a drag by the distance between
    // the two points.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
}

/** The cell of pad 3 (index 2) at the editor's cell size, with every callback recorded. */
class PadCellTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        folder = tempHome.home().getChildFile ("cells");
        folder.createDirectory();
        bank.onChange = [this] { ++changes; };
        // The pixel and knob positions in the tests below are worked out from this size.
        cell.setSize (172, 108);
        record (cell);
    }

    // The knob test installs a hook that refers to one of its local variables, so the hook must
    // not outlive that test.
    void TearDown() override { FaderMidi::menuAtMouseHook() = nullptr; }

    // Takes the cell as an argument so that a test with a cell of its own can record into the same
    // list.
    void record (PadCell& c)
    {
        c.onSelect = [this] (int pad, juce::ModifierKeys mods)
        {
            // Mouse buttons are not modifier keys here, so a plain left press gives no " mods".
            calls.add ("select " + juce::String (pad) + (mods.isAnyModifierKeyDown() ? " mods" : ""));
        };
        c.onGainDelta = [this] (int pad, float d) { calls.add ("delta " + juce::String (pad) + " " + juce::String (d, 1)); };
        c.onGainReset = [this] (int pad) { calls.add ("reset " + juce::String (pad)); };
        c.onRename = [this] (int pad) { calls.add ("rename " + juce::String (pad)); };
        c.onMidiLearn = [this] (int pad) { calls.add ("midi " + juce::String (pad)); };
        c.onKeyLearn = [this] (int pad) { calls.add ("key " + juce::String (pad)); };
        c.onClearKey = [this] (int pad) { calls.add ("clear key " + juce::String (pad)); };
        c.onEdited = [this] (int pad) { calls.add ("edited " + juce::String (pad)); };
        c.onFilesDropped = [this] (int pad, const juce::Array<juce::File>& files)
        {
            juce::StringArray names;
            for (const auto& f : files)
                names.add (f.getFileName());
            // The names are listed in the order received, without their folders, as the temporary
            // home differs from run to run.
            calls.add ("files " + juce::String (pad) + ": " + names.joinIntoString (","));
        };
        c.onDragMove = [this] (int pad, juce::Point<int> at) { calls.add ("move " + juce::String (pad) + " " + at.toString()); };
        c.onDragEnd = [this] (int pad, juce::Point<int> at) { calls.add ("end " + juce::String (pad) + " " + at.toString()); };
    }

    juce::File tone (const juce::String& name) { return test::padToneFile (folder, name); }
    void load (int pad, const juce::String& name) { ASSERT_TRUE (bank.loadSample (pad, tone (name))); }

    test::FixedPadDialogs dialogs;
    test::HeardAnnouncements heard;
    SamplePads bank;
    // Index 2 is pad 3 in titles, while the callbacks and the recorded texts use the index.
    PadCell cell { bank, 2 };
    juce::File folder;
    juce::StringArray calls;
    int changes = 0;
};

//==============================================================================
TEST_F (PadCellTest, TheAccessibleTextsNameTheSampleNoteControllerKeyChokeAndSelection)
{
    load (2, "Kick.wav");
    auto& p = bank.pads[2];
    p.midiNote.store (36);
    p.cc.store (20);
    p.key = 'Q';
    p.choke.store (2);
    cell.selected = true;
    // The fields were set from outside, so the texts are stale until this call.
    cell.updateAccessibleText();
    EXPECT_EQ (cell.getTitle(), "Pad 3, Kick");
    // Note 36 is C1: 36 / 12 = 3, less 2 for this octave numbering. Note 61 below gives 5 - 2 = 3
    // and remainder 1, hence C#3.
    EXPECT_EQ (cell.getDescription(), "MIDI note 36 C1, CC 20, key Q, choke group 2, selected");

    // Middle C is C3; a sharp keeps its octave.
    p.midiNote.store (61);
    // -1 for the controller and 0 for key and choke group mean "none"; such parts are left out of
    // the description and not spoken as empty.
    p.cc.store (-1);
    p.key = 0;
    p.choke.store (0);
    cell.selected = false;
    cell.updateAccessibleText();
    EXPECT_EQ (cell.getDescription(), "MIDI note 61 C#3");

    PadCell empty (bank, 4);
    bank.pads[4].midiNote.store (-1);
    empty.updateAccessibleText();
    EXPECT_EQ (empty.getTitle(), "Pad 5, empty");
    EXPECT_EQ (empty.getDescription(), "No MIDI note");
    // The first 20 characters are exactly the phrase compared.
    EXPECT_EQ (empty.getTooltip().substring (0, 20), "Pad: click to select");
    EXPECT_TRUE (empty.getTooltip().contains ("(Ctrl / Shift = select several)"));
}

// Selecting does not depend on a sample, playing does. Playing here means writing 1.0 to the pad's
// trigger.
TEST_F (PadCellTest, APressSelectsAndPlaysOnlyALoadedPad)
{
    cell.mouseDown (cellMouse (cell, { 20, 20 }, { 20, 20 }));
    EXPECT_EQ (calls.joinIntoString ("|"), "select 2");
    EXPECT_FLOAT_EQ (bank.pads[2].trigger.load(), 0.0f) << "an empty pad triggers nothing";

    load (2, "Kick.wav");
    calls.clear();
    cell.mouseDown (cellMouse (cell, { 20, 20 }, { 20, 20 }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (calls.joinIntoString ("|"), "select 2 mods");
    EXPECT_FLOAT_EQ (bank.pads[2].trigger.load(), 1.0f);
    cell.mouseUp (cellMouse (cell, { 20, 20 }, { 20, 20 }));
    EXPECT_EQ (calls.size(), 1) << "nothing happens on release";

    // The accessibility press does the same without modifiers.
    bank.pads[2].trigger.store (0.0f);
    calls.clear();
    const auto handler = cell.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    // invoke returns false when the handler has no such action, so this also shows that press is
    // registered.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (calls.joinIntoString ("|"), "select 2");
    EXPECT_FLOAT_EQ (bank.pads[2].trigger.load(), 1.0f);
}

// The threshold has to be passed, not just reached: 8 pixels from the press do nothing, 9 start
// the drag.
TEST_F (PadCellTest, ADragStartsPastEightPixelsAndReportsScreenPointsFromThen)
{
    load (2, "Kick.wav");
    // The cell has no parent, so its position is its place on the screen and is added to each
    // reported point.
    cell.setTopLeftPosition (100, 50);
    cell.mouseDown (cellMouse (cell, { 20, 20 }, { 20, 20 }));
    // Drops the selection made by the press, so that the list holds drag reports alone.
    calls.clear();

    cell.mouseDrag (cellMouse (cell, { 28, 20 }, { 20, 20 }));
    EXPECT_FALSE (cell.isDragging());
    EXPECT_TRUE (calls.isEmpty());

    // The event that starts the drag is already reported as the first move.
    cell.mouseDrag (cellMouse (cell, { 29, 20 }, { 20, 20 }));
    EXPECT_TRUE (cell.isDragging());
    cell.mouseDrag (cellMouse (cell, { 60, 90 }, { 20, 20 }));
    cell.mouseUp (cellMouse (cell, { 70, 95 }, { 20, 20 }));
    EXPECT_FALSE (cell.isDragging());
    // The local points (29, 20), (60, 90) and (70, 95) plus (100, 50) give these three.
    EXPECT_EQ (calls.joinIntoString ("|"), "move 2 129, 70|move 2 160, 140|end 2 170, 145");

    // A right-button drag never starts one; a release without a drag reports nothing.
    calls.clear();
    cell.mouseDrag (cellMouse (cell, { 80, 80 }, { 20, 20 }, juce::ModifierKeys::rightButtonModifier));
    cell.mouseUp (cellMouse (cell, { 80, 80 }, { 20, 20 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (cell.isDragging());
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (PadCellTest, TheKnobWritesThePadsGainAndReportsChangesResetsAndLearn)
{
    PadCell last (bank, 15);
    record (last);
    last.setSize (172, 108);
    // The knob keeps 8 pixels to the right and bottom edges: 172 - 142 - 22 and 108 - 78 - 22.
    EXPECT_EQ (last.knob.getBounds(), juce::Rectangle<int> (142, 78, 22, 22));
    EXPECT_EQ (last.knob.getTitle(), "Pad 16 volume");
    EXPECT_TRUE (last.knob.getTooltip().startsWith ("Pad volume (-60 to +6 dB)"));
    // The path counts from 0 while the title counts from 1, so pad 16 is learned as gain15.
    EXPECT_EQ (last.gainLearnPath(), "pads/gain15");

    last.knob.setValueByUser (-6.0f);
    EXPECT_FLOAT_EQ (bank.pads[15].gainDb, -6.0f);
    EXPECT_EQ (calls.joinIntoString ("|"), "delta 15 -6.0");

    calls.clear();
    // Alt and a click set 0 dB and report a reset instead of a change of +6, so the owner can tell
    // the two apart.
    last.knob.mouseDown (cellMouse (last.knob, { 5, 5 }, { 5, 5 }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ (bank.pads[15].gainDb, 0.0f);
    EXPECT_EQ (calls.joinIntoString ("|"), "reset 15");

    // The hook writes into this local, so it may be called just while the test runs; TearDown
    // removes it.
    juce::String learnPath;
    FaderMidi::menuAtMouseHook() = [&learnPath] (const juce::String& path) { learnPath = path; };
    last.knob.mouseDown (cellMouse (last.knob, { 5, 5 }, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (learnPath, "pads/gain15");
}

TEST_F (PadCellTest, TheKnobFollowsThePadsGainWithoutWritingItBack)
{
    bank.setPadGain (2, -12.0f);
    // Setting the gain through the bank may itself report a change; what counts is that the sync
    // adds none.
    changes = 0;
    cell.syncGainIfMoved();
    EXPECT_FLOAT_EQ (cell.knob.getValue(), -12.0f);

    // The knob shows -12, so the difference is 0.04 dB and the knob stays. The next value differs
    // by 0.1 dB and moves it.
    bank.pads[2].gainDb = -11.96f;   // within 0.05 dB: left alone
    cell.syncGainIfMoved();
    EXPECT_FLOAT_EQ (cell.knob.getValue(), -12.0f);
    bank.pads[2].gainDb = -11.9f;
    cell.syncGainIfMoved();
    EXPECT_FLOAT_EQ (cell.knob.getValue(), -11.9f);
    EXPECT_EQ (changes, 0);
    // A sync that called the gain callback would send the pad's own value back to the owner as if
    // the user had turned the knob.
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (PadCellTest, TheMenuEndsAfterTheColoursAndItsItemsActOrGoToTheOwner)
{
    load (2, "Kick.wav");
    const auto menu = cell.actions.buildMenu (2);
    EXPECT_EQ (test::idsOf (menu).getLast(), 9) << "no editor item after the colours";
    EXPECT_EQ (test::findItem (menu, PadActions::openEditorItem), nullptr);

    // Rename, MIDI learn and key learn are each followed by "edited"; clearing the key goes to its
    // own callback and is not.
    for (const int id : { 6, 7, 8, 9 })
        cell.runMenuItem (id);
    EXPECT_EQ (calls.joinIntoString ("|"), "rename 2|edited 2|midi 2|edited 2|key 2|edited 2|clear key 2");

    // Auto trim reports a plain selection afterwards.
    calls.clear();
    cell.runMenuItem (PadActions::autoTrimItem);
    EXPECT_EQ (calls.joinIntoString ("|"), "edited 2|select 2");

    calls.clear();
    // The four items that follow each report one change, the removal of a controller included,
    // though none was assigned.
    changes = 0;
    cell.runMenuItem (PadActions::removeNoteItem);
    cell.runMenuItem (PadActions::removeCcItem);
    cell.runMenuItem (PadActions::firstColourItem + 5);
    EXPECT_EQ (bank.pads[2].midiNote.load(), -1);
    EXPECT_EQ (bank.pads[2].colour, 5);
    EXPECT_EQ (cell.baseColour(), PadActions::colourOf (5));
    cell.runMenuItem (PadActions::defaultColourItem);
    EXPECT_EQ (cell.baseColour(), PadActions::colourOf (PadActions::defaultColourIndex (2)));
    EXPECT_EQ (changes, 4);

    // "Load sample" hands its file on as a drop of one file.
    calls.clear();
    dialogs.files().push_back (tone ("Snare.wav"));
    cell.runMenuItem (PadActions::loadSampleItem);
    // The chosen file takes the same callback as a dropped one, so the owner handles both in one
    // place.
    EXPECT_EQ (calls.joinIntoString ("|"), "files 2: Snare.wav|edited 2");
    EXPECT_EQ (dialogs.last().file.title, "Load sample");
}

TEST_F (PadCellTest, DropsPassOnlyTheSampleFilesInTheirOrder)
{
    const auto wav = tone ("Hat.wav");
    // A folder with a sample's extension shows that the name alone does not make an entry
    // acceptable.
    const auto sub = folder.getChildFile ("sub.wav");
    sub.createDirectory();
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("x");

    EXPECT_FALSE (cell.isInterestedInFileDrag ({ sub.getFullPathName(), text.getFullPathName() }));
    const juce::StringArray dropped { sub.getFullPathName(), wav.getFullPathName(), text.getFullPathName() };
    // One usable file among the entries is enough to accept the drag; the others are left out at
    // the drop.
    EXPECT_TRUE (cell.isInterestedInFileDrag (dropped));

    cell.fileDragEnter (dropped, 5, 5);
    EXPECT_TRUE (cell.isFileDragOver());
    cell.filesDropped (dropped, 5, 5);
    // The drop itself has to end the highlight, since the test sends no exit after it.
    EXPECT_FALSE (cell.isFileDragOver());
    EXPECT_EQ (calls.joinIntoString ("|"), "files 2: Hat.wav");

    cell.fileDragEnter (dropped, 5, 5);
    cell.fileDragExit (dropped);
    EXPECT_FALSE (cell.isFileDragOver());
}

TEST_F (PadCellTest, TheLevelBarAppearsAboveTwoThousandthsAndIsFullAboveOne)
{
    load (2, "Kick.wav");
    // A row near the bottom edge that crosses the level bar.
    const int y = 108 - 4;
    // A pixel counts as lit when it differs from the same cell painted at level 0, so the test
    // needs no knowledge of the bar's colour.
    const auto lit = [this, y] (float level, int x)
    {
        cell.level = level;
        const auto image = test::paintedImageOf (cell);
        cell.level = 0.0f;
        const auto bare = test::paintedImageOf (cell);
        return image.getPixelAt (x, y) != bare.getPixelAt (x, y);
    };

    EXPECT_FALSE (lit (0.002f, 11));
    EXPECT_TRUE (lit (0.0025f, 10));
    // The bar can be 172 - 20 = 152 pixels wide, covering x 10 to 161. A level of 1.5 is held at
    // that width, so 162 stays bare.
    EXPECT_TRUE (lit (1.5f, 161)) << "full width: (w - 20) from x 10";
    EXPECT_FALSE (lit (1.5f, 162));
    // Half of 152 is 76, so the bar ends at x 86: 84 lies inside it and 100 outside.
    EXPECT_TRUE (lit (0.5f, 84));
    EXPECT_FALSE (lit (0.5f, 100));

    // An empty pad's bar is its colour lifted toward white.
    bank.clearPad (2);
    cell.level = 1.0f;
    const auto image = test::paintedImageOf (cell);
    const auto base = cell.baseColour();
    // Five sevenths of each channel's distance to white remain. A channel of 13 becomes 255 - 242
    // * 5 / 7, which is 82 after the cut to a whole number.
    const auto lifted = juce::Colour ((juce::uint8) (255 - (255 - base.getRed()) * 5.0f / 7.0f),
                                      (juce::uint8) (255 - (255 - base.getGreen()) * 5.0f / 7.0f),
                                      (juce::uint8) (255 - (255 - base.getBlue()) * 5.0f / 7.0f));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (80, y), lifted));
}

TEST_F (PadCellTest, PaintingMarksSelectionDropTargetsAndFileDrags)
{
    load (2, "Kick.wav");
    // The unmarked, loaded cell serves as the reference for the file drag check below.
    const auto bare = test::paintedImageOf (cell);
    EXPECT_EQ (bare.getPixelAt (0, 54).getARGB(), (juce::uint32) PadCell::rim);

    cell.selected = cell.current = true;
    auto image = test::paintedImageOf (cell);
    // The tolerance is wide at the outermost pixel; the drop target is checked one pixel further
    // in with a much narrower one.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 54), juce::Colour (PadCell::selectionColour), 60));

    cell.selected = cell.current = false;
    cell.dropTarget = true;
    image = test::paintedImageOf (cell);
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (1, 54), juce::Colour (PadCell::selectionColour), 8));

    cell.dropTarget = false;
    // The highlight follows the enter call itself, so an empty list is enough to show it.
    cell.fileDragEnter ({}, 0, 0);
    image = test::paintedImageOf (cell);
    EXPECT_NE (image.getPixelAt (60, 54), bare.getPixelAt (60, 54));

    // An empty cell: its dark body and the dashed outline.
    bank.clearPad (2);
    // Ends the file drag first, as its highlight would otherwise still change the body's colour.
    cell.fileDragExit ({});
    image = test::paintedImageOf (cell);
    EXPECT_EQ (image.getPixelAt (60, 30).getARGB(), (juce::uint32) PadCell::emptyBody);
}

} // namespace
