/*
 * Exercises the picker's panel and holder without a popup, by feeding them hand-made mouse events
 * and key presses. FakeScenes plays the owner of the scene list: its callbacks hand rows to the
 * panel and record what the panel asks for, and picks and moves change the list so that a later
 * read shows the result. Several requests are delivered through the message loop, so the tests
 * pump it before looking at the recordings. The last test leaves the fake out and checks the
 * callbacks built from a real combo box.
 */
#include "ui/ScenePicker.h"

#include "ui/ArrowSafeComboBox.h"
#include "ui/Fonts.h"

#include "MessageLoop.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ondrel::test
{
namespace
{
using namespace ScenePicker;

constexpr int importId = 9001;

/** A scene list as the toolbar's box offers it: the import row first, then the scenes. */
struct FakeScenes
{
    std::vector<juce::String> names;
    int active = 0;
    std::vector<int> picked;
    std::vector<std::pair<int, int>> moves;
    juce::StringArray removed, renamed;
    int rowReads = 0;

    // The lambdas hold a pointer to this object, so it must outlive each panel or holder given
    // these callbacks.
    Callbacks callbacks()
    {
        Callbacks c;
        c.rows = [this]
        {
            ++rowReads;
            std::vector<Row> rows { { "Import from other scene...", importId, false, false, false } };
            // A lone scene can be neither edited nor moved, so both flags need at least two
            // scenes. The import row has them off whatever the count.
            const bool editable = names.size() >= 2;
            for (int i = 0; i < (int) names.size(); ++i)
                rows.push_back ({ names[(size_t) i], i + 1, i == active, editable, editable });
            return rows;
        };
        c.pick = [this] (int id)
        {
            // Ids are 1-based and active is an index, so id 3 makes index 2 active. Picking the
            // import row is recorded but leaves the active scene alone.
            picked.push_back (id);
            if (id != importId)
                active = id - 1;
        };
        c.remove = [this] (const juce::String& n) { removed.add (n); };
        c.rename = [this] (const juce::String& n) { renamed.add (n); };
        c.move = [this] (int from, int to)
        {
            // Both positions are 1-based, and the target counts places after the scene has been
            // taken out. With four scenes, move (1, 3) erases Scene 1 and inserts it at index 2,
            // giving 2, 3, 1, 4.
            moves.push_back ({ from, to });
            auto name = names[(size_t) from - 1];
            names.erase (names.begin() + from - 1);
            names.insert (names.begin() + to - 1, name);
        };
        return c;
    }
};

std::vector<juce::String> sceneNames (int n)
{
    std::vector<juce::String> names;
    for (int i = 1; i <= n; ++i)
        names.push_back ("Scene " + juce::String (i));
    return names;
}

// The press position is passed separately from the current one, so a release or drag can be
// described as having started elsewhere. Both component arguments are c, which makes the
// coordinates local to it.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, bool dragged = false)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged);
}

// Rows are 36 high below a top margin of 6, so row 1 spans y 6 + 36 = 42 up to 78 and its centre
// is 60.
float rowCentre (int row) { return 6.0f + 36.0f * (float) row + 18.0f; }

void click (Panel& panel, juce::Point<float> at)
{
    panel.mouseDown (mouseAt (panel, at, at));
    panel.mouseUp (mouseAt (panel, at, at));
}

void drag (Panel& panel, int fromRow, float toY)
{
    // At the default width of 300 this is x = 284, inside the grip zone that runs from 272 to 295.
    const juce::Point<float> grip ((float) panel.getWidth() - 16.0f, rowCentre (fromRow));
    panel.mouseDown (mouseAt (panel, grip, grip));
    panel.mouseDrag (mouseAt (panel, { grip.x, toY }, grip, true));
    panel.mouseUp (mouseAt (panel, { grip.x, toY }, grip, true));
}

class ScenePickerTest : public ::testing::Test
{
protected:
    std::unique_ptr<Panel> makePanel (int scenes, int width = 300)
    {
        // The names go in before the panel is built, because the panel takes its height from the
        // rows it reads. Only the width is then set from outside.
        model.names = sceneNames (scenes);
        auto panel = std::make_unique<Panel> (model.callbacks());
        panel->setSize (width, panel->getHeight());
        return panel;
    }

    FakeScenes model;
    // Announcements reach the recorder only while a screen reader counts as running, so the tests
    // that read them depend on this.
    ScopedScreenReader reader { true };
    AnnouncementRecorder announcements;
};

TEST_F (ScenePickerTest, ZonesOfAWidePanel)
{
    auto panel = makePanel (3);
    ASSERT_EQ (panel->getHeight(), 36 * 4 + 12);

    struct Case { int x, y; Zone zone; };
    // The cases sit on both sides of each edge. At width 300 the remove mark covers x 4 to 29, the
    // rename mark 246 to 271 and the grip 272 to 295, all inclusive. Vertically the four rows end
    // before 6 + 36 * 4 = 150, so y 5 and y 150 hit nothing.
    const Case cases[] = {
        { 10, 5, Zone::none },            { 10, 6 + 36 * 4, Zone::none },
        { 10, 24, Zone::body },           { 280, 24, Zone::body },       // the import row has no marks
        { 4, 60, Zone::removeMark },      { 29, 60, Zone::removeMark },  { 3, 60, Zone::body }, { 30, 60, Zone::body },
        { 246, 60, Zone::renameMark },    { 271, 60, Zone::renameMark }, { 245, 60, Zone::body },
        { 272, 60, Zone::grip },          { 295, 60, Zone::grip },       { 296, 60, Zone::body },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel->zoneAt ({ c.x, c.y }), c.zone) << c.x << ", " << c.y;
}

TEST_F (ScenePickerTest, SizeFollowsRowsAndNames)
{
    model.names = sceneNames (20);
    Holder holder (model.callbacks(), 150);
    const auto font = fontWithHeight (holder.getPanel().getLookAndFeel().getPopupMenuFont(), 17.0f);
    // The expected width is measured with the panel's own font: the text width rounded up, plus
    // 114 for everything beside the name.
    const auto widthFor = [&font] (const juce::String& name) { return (int) std::ceil (font.getStringWidthFloat (name)) + 114; };
    EXPECT_EQ (holder.getPanel().preferredWidth(), juce::jmax (200, widthFor ("Import from other scene...")));
    EXPECT_EQ (holder.getWidth(), holder.getPanel().preferredWidth() + 8);
    // The 21 rows need 36 * 21 + 12 = 768, more than the holder's limit of 520. The panel keeps
    // its full height inside the viewport.
    EXPECT_EQ (holder.getHeight(), 520);
    EXPECT_EQ (holder.getPanel().getHeight(), 36 * 21 + 12);
    EXPECT_GT (holder.getViewport().getViewHeight(), 0);

    // A requested width above what the names need wins: 500 plus the 8 that the holder adds.
    Holder wide (model.callbacks(), 500);
    EXPECT_EQ (wide.getWidth(), 508);

    // One long scene name now outgrows the import row and sets the width. Two rows need 36 * 2 +
    // 12 = 84, so the holder stays below its height limit.
    model.names = { "A rather long scene name for the evening stream with guests" };
    Holder named (model.callbacks(), 150);
    const int expected = widthFor (model.names[0]);
    ASSERT_GT (expected, widthFor ("Import from other scene..."));
    EXPECT_EQ (named.getPanel().preferredWidth(), expected);
    EXPECT_EQ (named.getWidth(), expected + 8);
    EXPECT_EQ (named.getHeight(), 36 * 2 + 12);
}

TEST_F (ScenePickerTest, ASingleSceneHasNoMarksAndAClickClosesThePicker)
{
    auto panel = makePanel (1);
    // With a single scene, the places where the remove mark and the grip would be count as plain
    // row.
    EXPECT_EQ (panel->zoneAt ({ 10, 60 }), Zone::body);
    EXPECT_EQ (panel->zoneAt ({ 280, 60 }), Zone::body);

    click (*panel, { 10.0f, rowCentre (1) });
    EXPECT_TRUE (model.picked.empty());   // posted, after the popup has gone
    runMessageLoopFor (20);
    EXPECT_EQ (model.picked, std::vector<int> { 1 });
    EXPECT_TRUE (model.removed.isEmpty());
}

TEST_F (ScenePickerTest, PickingASceneKeepsThePickerAndRereadsTheRows)
{
    auto panel = makePanel (3);
    const int readsBefore = model.rowReads;

    click (*panel, { 100.0f, rowCentre (3) });
    // The message loop has not run since the click, yet the panel already shows the new row as
    // active.
    EXPECT_TRUE (panel->getRows()[3].active);
    EXPECT_FALSE (panel->getRows()[1].active);

    runMessageLoopFor (20);
    EXPECT_EQ (model.picked, std::vector<int> { 3 });
    // One reread per pick is expected, so the count taken before the click rises by exactly one.
    EXPECT_EQ (model.rowReads, readsBefore + 1);

    click (*panel, { 100.0f, rowCentre (0) });
    runMessageLoopFor (20);
    EXPECT_EQ (model.picked, (std::vector<int> { 3, importId }));

    // Pressing the row's proxy must lead to the same pick as a click, and its on state must follow
    // the active row.
    panel->proxy (1)->getActions().onPress();
    runMessageLoopFor (20);
    EXPECT_EQ (model.picked.back(), 1);
    EXPECT_TRUE (panel->proxy (1)->getActions().isOn());
}

TEST_F (ScenePickerTest, MarksCloseAndNameTheRow)
{
    auto panel = makePanel (3);
    // At width 300, x 16 lies in the remove mark and x 258 in the rename mark. The callbacks get
    // the row's name, so rows 2 and 3 give Scene 2 and Scene 3.
    click (*panel, { 16.0f, rowCentre (2) });
    click (*panel, { 258.0f, rowCentre (3) });
    click (*panel, { 284.0f, rowCentre (1) });   // the grip alone does nothing
    runMessageLoopFor (20);

    EXPECT_EQ (model.removed, juce::StringArray ("Scene 2"));
    EXPECT_EQ (model.renamed, juce::StringArray ("Scene 3"));
    EXPECT_TRUE (model.picked.empty());

    // A press on one row released on another does nothing.
    const juce::Point<float> down (100.0f, rowCentre (1)), up (100.0f, rowCentre (2));
    panel->mouseDown (mouseAt (*panel, down, down));
    panel->mouseUp (mouseAt (*panel, up, down));
    runMessageLoopFor (20);
    EXPECT_TRUE (model.picked.empty());
}

TEST_F (ScenePickerTest, DraggingByTheGripMovesOnRelease)
{
    auto panel = makePanel (4);

    // Drop positions are the edges between rows. Edge 2 at y 78 and edge 3 at y 114 both touch row
    // 2, so dropping there would leave the order as it was and no move is sent.
    drag (*panel, 2, 6.0f + 36.0f * 2);          // onto itself
    drag (*panel, 2, 6.0f + 36.0f * 3);          // just below
    EXPECT_TRUE (model.moves.empty());

    // The pointer at y 155 is nearest to edge 4 at y 150. Taking row 1 out shifts the rows below
    // it up by one, so drop index 4 becomes target position 3.
    drag (*panel, 1, 6.0f + 36.0f * 4 + 5.0f);   // drop index 4: under Scene 3
    ASSERT_EQ (model.moves.size(), 1u);
    EXPECT_EQ (model.moves[0], std::make_pair (1, 3));
    EXPECT_EQ (model.names, (std::vector<juce::String> { "Scene 2", "Scene 3", "Scene 1", "Scene 4" }));
    // The highlight follows the moved scene to its new row, and the drag state is cleared on
    // release.
    EXPECT_EQ (panel->getHoverRow(), 3);
    EXPECT_EQ (announcements.entries.back().text, "Scene 1 moved to position 3 of 4");
    EXPECT_EQ (panel->getDragRow(), -1);

    // Scene 1 now sits in row 3. It is dragged to y 2, above all rows, where the nearest edge
    // would be 0, but the drop index stops at 1 to keep the import row first.
    const juce::Point<float> grip (284.0f, rowCentre (3));
    panel->mouseDown (mouseAt (*panel, grip, grip));
    panel->mouseDrag (mouseAt (*panel, { 284.0f, 2.0f }, grip, true));
    EXPECT_EQ (panel->getDropIndex(), 1);         // never above the import row
    panel->mouseUp (mouseAt (*panel, { 284.0f, 2.0f }, grip, true));
    EXPECT_EQ (model.names.front(), "Scene 1");
}

TEST_F (ScenePickerTest, KeysChooseWrapAndMove)
{
    auto panel = makePanel (3);
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);
    const juce::KeyPress altUp (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0);
    const juce::KeyPress altDown (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0);

    // The three scenes and the import row make rows 0 to 3. Up from row 0 wraps to 3, and down
    // from 3 wraps back to 0.
    EXPECT_TRUE (panel->keyPressed (down));
    EXPECT_EQ (panel->getHoverRow(), 0);
    EXPECT_TRUE (panel->keyPressed (up));
    EXPECT_EQ (panel->getHoverRow(), 3);
    EXPECT_TRUE (panel->keyPressed (down));
    EXPECT_EQ (panel->getHoverRow(), 0);

    panel->selectRow (1);
    // At either end the key still counts as handled and the panel says why nothing moved. The
    // import row does not count as a place, so row 1 is already first.
    EXPECT_TRUE (panel->keyPressed (altUp));
    EXPECT_EQ (announcements.entries.back().text, "Already first");
    panel->selectRow (3);
    EXPECT_TRUE (panel->keyPressed (altDown));
    EXPECT_EQ (announcements.entries.back().text, "Already last");
    EXPECT_TRUE (model.moves.empty());

    // Row 3 is still selected from the step above, so Scene 3 trades places with Scene 2 and the
    // selection goes with it to row 2.
    EXPECT_TRUE (panel->keyPressed (altUp));
    EXPECT_EQ (model.names, (std::vector<juce::String> { "Scene 1", "Scene 3", "Scene 2" }));
    EXPECT_EQ (panel->getHoverRow(), 2);
    EXPECT_EQ (announcements.entries.back().text, "Scene 3 moved to position 2 of 3");

    // F2 renames with Shift or Ctrl held, while Ctrl+Delete and plain letters are left unhandled
    // so that they can travel on to other components.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::F2Key, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::F2Key, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    runMessageLoopFor (20);
    EXPECT_EQ (model.renamed, juce::StringArray ("Scene 3", "Scene 3"));
    EXPECT_TRUE (model.removed.isEmpty());

    // End selects the last row and Return picks it. Ids follow positions, so id 3 now stands for
    // Scene 2, which the move above put last.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    runMessageLoopFor (20);
    EXPECT_EQ (model.picked, std::vector<int> { 3 });
}

TEST_F (ScenePickerTest, EmptyCallbacksAreSkipped)
{
    // Without a rows callback the panel has no rows, and an arrow key must still be handled
    // without anything to select.
    Callbacks none;
    Panel empty (none);
    EXPECT_TRUE (empty.getRows().empty());
    EXPECT_TRUE (empty.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));

    model.names = sceneNames (2);
    auto callbacks = model.callbacks();
    callbacks.remove = nullptr;
    callbacks.rename = nullptr;
    callbacks.move = nullptr;
    Panel panel (callbacks);
    panel.setSize (300, panel.getHeight());

    // Row 2 has id 2 and row 1 has id 1, which gives the picks 2 and 1 in click order.
    click (panel, { 16.0f, rowCentre (2) });      // no remove: the mark picks
    click (panel, { 258.0f, rowCentre (1) });     // no rename: likewise
    // With a move callback this drop at edge 3 would have been a move from 1 to 2. Without one it
    // neither moves nor picks.
    drag (panel, 1, 6.0f + 36.0f * 3);
    runMessageLoopFor (20);
    EXPECT_EQ (model.picked, (std::vector<int> { 2, 1 }));
    EXPECT_TRUE (model.moves.empty());
}

TEST_F (ScenePickerTest, PaintsTheHighlightAndTheDropLine)
{
    auto panel = makePanel (3);
    panel->selectRow (2);

    // The image starts fully transparent, so a pixel's alpha tells whether the panel painted
    // there.
    juce::Image image (juce::Image::ARGB, 300, panel->getHeight(), true);
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
    }
    // Fourteen pixels above the centre is y 82 in row 2 and y 46 in row 1. The selected row must
    // show its highlight there and the other row nothing.
    EXPECT_GT (image.getPixelAt (150, (int) rowCentre (2) - 14).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (150, (int) rowCentre (1) - 14).getAlpha(), 0);

    const juce::Point<float> grip (284.0f, rowCentre (1));
    panel->mouseDown (mouseAt (*panel, grip, grip));
    panel->mouseDrag (mouseAt (*panel, { 284.0f, 6.0f + 36.0f * 3 }, grip, true));
    // Clearing removes the first painting, so the pixel checked below can come only from painting
    // during the drag.
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
    }
    // The drop line is drawn on edge 3, at y 6 + 36 * 3 = 114. The button is never released, so
    // the drag is still on while painting.
    EXPECT_EQ (image.getPixelAt (150, 6 + 36 * 3), juce::Colour (0xff70a0e0));
}

TEST (ScenePickerBox, CallbacksComeFromTheBox)
{
    PresetComboBox box;
    box.addItem ("Import from other scene...", importId);
    box.addSeparator();
    box.addItem ("Intro", 1);
    box.addItem ("Talk", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    box.isDeletable = [] (const juce::String& name) { return name != "Import from other scene..."; };

    std::vector<std::pair<int, int>> moves;
    juce::StringArray deleted;
    int changes = 0;
    box.onMove = [&] (int from, int to) { moves.push_back ({ from, to }); };
    box.onDelete = [&] (const juce::String& name) { deleted.add (name); };
    box.onChange = [&] { ++changes; };

    auto callbacks = ScenePicker::boxCallbacks (box);
    const auto rows = callbacks.rows();
    // Four entries were added, but the separator yields no row.
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].id, importId);
    EXPECT_FALSE (rows[0].movable);
    EXPECT_EQ (rows[2].name, "Talk");
    EXPECT_TRUE (rows[2].active && rows[2].hasActions && rows[2].movable);
    EXPECT_FALSE (rows[1].active);

    // The box takes the new id at once, while its onChange follows through the message loop. Code
    // that picks must not expect onChange to have run on return.
    callbacks.pick (1);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (changes, 0);
    runMessageLoopFor (20);
    EXPECT_EQ (changes, 1);

    // Moves and deletions are passed straight on to the box's handlers, so no loop run is needed
    // before the checks.
    callbacks.move (2, 1);
    callbacks.remove ("Intro");
    callbacks.rename ("Intro");   // no rename callback: nothing
    EXPECT_EQ (moves, (std::vector<std::pair<int, int>> { { 2, 1 } }));
    EXPECT_EQ (deleted, juce::StringArray ("Intro"));
}

} // namespace
} // namespace ondrel::test
