/*
 * Drives one row of the pad list directly with presses, keys, file drags and accessibility
 * actions, without a window. The fixture's callbacks turn what the row reports into strings such
 * as "move 4 -1", so a test can compare the whole sequence in order. Effects on sound are read
 * from the bank the rows share, mainly a pad's trigger. Appearance is checked by painting the row
 * into an image and reading pixels, after the tests set the row's state fields or the pad's values
 * by hand.
 */
#include "PadViewTestSupport.h"

#include "TempHome.h"
#include "pads/views/PadActions.h"
#include "pads/views/PadListButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** One row of pad 5 (index 4) and one of pad 1, 200 x 38, with the callbacks recorded. */
class PadListButtonTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        folder = tempHome.home().getChildFile ("drops");
        folder.createDirectory();
        // Both rows write to the same list, so the pad number in each string tells which of them
        // called.
        for (auto* r : { &row, &first })
        {
            r->setSize (200, 38);
            r->onMenu = [this] (int pad) { calls.add ("menu " + juce::String (pad)); };
            r->onSelect = [this] (int pad) { calls.add ("select " + juce::String (pad)); };
            r->onMove = [this] (int pad, int step) { calls.add ("move " + juce::String (pad) + " " + juce::String (step)); };
            r->onFilesDropped = [this] (int pad, const juce::Array<juce::File>& files)
            {
                juce::StringArray names;
                for (const auto& f : files)
                    names.add (f.getFileName());
                calls.add ("drop " + juce::String (pad) + ": " + names.joinIntoString (","));
            };
        }
    }

    void loadPad (int pad)
    {
        // A failed ASSERT leaves only this helper. The test that called it carries on with an
        // empty pad.
        ASSERT_TRUE (bank.loadSample (pad, test::padToneFile (folder, "Kick.wav")));
    }

    static juce::Colour at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

    /** Whether the pixel has about that colour (0xRRGGBB) and alpha. */
    static bool near (juce::Colour c, juce::uint32 rgb, int alpha)
    {
        // An ARGB image stores colours multiplied by alpha, so reading back a faint pixel loses
        // precision. At alpha 64 one stored step is about 255 / 64 = 4 in the colour, hence the
        // tolerance.
        const auto close = [] (int a, int b) { return std::abs (a - b) <= 4; };
        return close (c.getAlpha(), alpha) && close (c.getRed(), (int) (rgb >> 16) & 0xff)
               && close (c.getGreen(), (int) (rgb >> 8) & 0xff) && close (c.getBlue(), (int) rgb & 0xff);
    }

    /** The width of the level bar: the lit pixels of the row's second line from the bottom. */
    static int barWidthIn (const juce::Image& image, juce::Colour bar)
    {
        int width = 0;
        // Counts from the left edge and stops at the first other colour, so a bar that did not
        // start at column 0 would measure 0. The last line of the row holds the bottom line, which
        // is why the one above it is read.
        while (width < image.getWidth() && at (image, width, image.getHeight() - 2) == bar)
            ++width;
        return width;
    }

    // Declared before the rows, so it is built before they receive it and outlives them.
    SamplePads bank;
    PadListButton row { bank, 4 }, first { bank, 0 };
    juce::File folder;
    juce::StringArray calls;
};

//==============================================================================
TEST_F (PadListButtonTest, AnEmptyPadIsTitledEmptyAndAClickPlaysNothing)
{
    EXPECT_EQ (row.getTitle(), "Pad 5, empty");
    EXPECT_EQ (row.getDescription(), "Drop a sample file here, or right-click to load one.");

    // A press on an empty pad still selects it, but must leave the trigger at 0.
    row.mouseDown (test::pressOn (row, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (calls, juce::StringArray ("select 4"));
    EXPECT_EQ (bank.pads[4].trigger.load(), 0.0f);

    const auto image = test::paintedImageOf (row);
    EXPECT_EQ (at (image, 2, 19), juce::Colour (PadListButton::emptyStripe));
    EXPECT_EQ (at (image, 100, 37), juce::Colour (PadListButton::bottomLine));
}

TEST_F (PadListButtonTest, ALoadedPadDescribesItsKeyPlayingAndSelection)
{
    loadPad (4);
    bank.pads[4].key = 'Q';
    row.playing = true;
    row.selected = true;
    // The fields were set by hand, so the texts are rebuilt here before they are read. Each state
    // adds its own sentence, and clearing one flag takes out just that sentence.
    row.updateTexts();
    EXPECT_EQ (row.getTitle(), "Pad 5, Kick");
    EXPECT_EQ (row.getDescription(), "Key Q. Playing. Selected for recording. Press to play, right-click for the menu.");

    row.selected = false;
    row.updateTexts();
    EXPECT_EQ (row.getDescription(), "Key Q. Playing. Press to play, right-click for the menu.");

    const auto handler = row.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "Pad 5, Kick");
    EXPECT_EQ (handler->getDescription(), row.getDescription());
}

TEST_F (PadListButtonTest, PressesKeysAndActionsPlaySelectMoveAndOpenTheMenu)
{
    loadPad (4);
    row.mouseDown (test::pressOn (row, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (bank.pads[4].trigger.load(), 0.0f) << "a right press only opens the menu";
    row.mouseDown (test::pressOn (row, juce::ModifierKeys::leftButtonModifier));
    // exchange reads the trigger and sets it back to 0, so the next check sees only the next
    // press.
    EXPECT_EQ (bank.pads[4].trigger.exchange (0.0f), 1.0f);

    using K = juce::KeyPress;
    EXPECT_TRUE (row.keyPressed (K (K::returnKey)));
    EXPECT_EQ (bank.pads[4].trigger.exchange (0.0f), 1.0f);
    EXPECT_TRUE (row.keyPressed (K (K::spaceKey)));
    EXPECT_TRUE (row.keyPressed (K (K::upKey)));
    EXPECT_TRUE (row.keyPressed (K (K::downKey)));
    // The top row reports an upward step like the others. It does not hold the move to the list's
    // range, so whoever handles onMove has to.
    EXPECT_TRUE (first.keyPressed (K (K::upKey)));

    // Returning false lets JUCE offer the key to the parent component, so the row must not claim
    // modified keys, letters or Escape.
    const K notForTheRow[] = { K (K::returnKey, juce::ModifierKeys::shiftModifier, 0),
                               K (K::spaceKey, juce::ModifierKeys::ctrlModifier, 0),
                               K (K::upKey, juce::ModifierKeys::altModifier, 0), K ('q'), K (K::escapeKey) };
    for (const auto& key : notForTheRow)
        EXPECT_FALSE (row.keyPressed (key)) << key.getTextDescription();

    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ (calls, (juce::StringArray { "menu 4", "select 4", "select 4", "select 4", "move 4 -1", "move 4 1", "move 0 -1" }));

    // The accessibility press plays without selecting; show-menu asks for the menu.
    calls.clear();
    // The key presses above may have left the trigger set, which would make the next check pass
    // without a press.
    bank.pads[4].trigger.store (0.0f);
    const auto handler = row.createAccessibilityHandler();
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (bank.pads[4].trigger.load(), 1.0f);
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::showMenu));
    EXPECT_EQ (calls, juce::StringArray ("menu 4"));
}

TEST_F (PadListButtonTest, OnlyExistingFilesOfAKnownTypeAreDropped)
{
    const auto wav = test::padToneFile (folder, "a.wav");
    const auto upper = test::padToneFile (folder, "B.WAV");
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    const auto sub = folder.getChildFile ("sub.wav");
    sub.createDirectory();

    // A folder named like a sample, a known file of the wrong type, a file that does not exist and
    // a path that is not absolute: each must be refused.
    const juce::StringArray none { sub.getFullPathName(), text.getFullPathName(), folder.getChildFile ("gone.wav").getFullPathName(),
                                   "relative.wav" };
    EXPECT_FALSE (row.isInterestedInFileDrag (none));
    EXPECT_FALSE (row.isInterestedInFileDrag ({ sub.getFullPathName() }));

    // One usable file is enough to accept the drag. The drop then passes on the usable ones in
    // their given order, and the extension's case does not matter, so B.WAV comes before a.wav.
    const juce::StringArray mix { text.getFullPathName(), upper.getFullPathName(), sub.getFullPathName(), wav.getFullPathName() };
    EXPECT_TRUE (row.isInterestedInFileDrag (mix));
    row.fileDragEnter (mix, 3, 3);
    EXPECT_TRUE (row.isDragOver());
    const auto highlighted = test::paintedImageOf (row);
    EXPECT_TRUE (near (at (highlighted, 100, 10), 0x70a0e0, 64)) << "the whole row is tinted";
    EXPECT_TRUE (near (at (highlighted, 3, 36), 0x70a0e0, 64));

    row.filesDropped (mix, 3, 3);
    EXPECT_FALSE (row.isDragOver());
    EXPECT_EQ (calls, juce::StringArray ("drop 4: B.WAV,a.wav"));

    // Leaving must end the highlight just as dropping does, or the row would stay tinted.
    row.fileDragEnter (mix, 3, 3);
    row.fileDragExit (mix);
    EXPECT_FALSE (row.isDragOver());
}

TEST_F (PadListButtonTest, TheStripeTakesThePadsColourAndTheLevelBarItsLevel)
{
    loadPad (4);
    bank.pads[4].colour = 5;   // Blue
    auto image = test::paintedImageOf (row);
    EXPECT_EQ (at (image, 2, 19), PadActions::colourOf (5));
    EXPECT_EQ (at (image, 2, 3), juce::Colour (0x00000000)) << "the stripe starts 6 pixels down";

    bank.pads[4].colour = -1;   // the position's default: pad 5 is Teal
    image = test::paintedImageOf (row);
    EXPECT_EQ (at (image, 2, 19), PadActions::colourOf (4));

    // Teal 0x16a085 lifted a sixth of the way to white: 0x3db09a.
    const auto bar = juce::Colour (0xff3db09a);
    struct Row
    {
        float level;
        int width;
    };
    // The widths fit 16 + 240 x level, held to the row's 200 pixels: 0.25 gives 16 + 60 = 76, and
    // 2.0 would give 496. A playing pad at level 0 still shows 16 pixels.
    const Row rows[] = { { 0.0f, 16 }, { 0.25f, 76 }, { 0.5f, 136 }, { 2.0f, 200 } };
    row.playing = true;
    for (const auto& r : rows)
    {
        bank.pads[4].level.store (r.level);
        EXPECT_EQ (row.levelBarWidth(), r.width) << r.level;
        EXPECT_EQ (barWidthIn (test::paintedImageOf (row), bar), r.width) << r.level;
    }

    // The pad's level is still 2.0 here, so it is the playing flag that hides the bar.
    row.playing = false;
    EXPECT_EQ (barWidthIn (test::paintedImageOf (row), bar), 0) << "no bar while silent";
}

TEST_F (PadListButtonTest, TheBackgroundAndTheOutlineShowTheRowsState)
{
    // Paints the row afresh on each call, so it sees fields that were changed without a repaint.
    // On a transparent image the alpha is the background's strength.
    const auto alphaAt = [this] { return test::paintedImageOf (row).getPixelAt (100, 2).getAlpha(); };
    EXPECT_EQ (alphaAt(), 0);
    row.mouseEnter (test::pressOn (row, {}));
    EXPECT_EQ (alphaAt(), juce::roundToInt (0.045f * 255.0f));
    // The pointer is still over the row. The stronger state replaces the weaker one and does not
    // add to it: 0.045 gives alpha 11 and 0.07 gives 18, not 29.
    row.selected = true;
    EXPECT_EQ (alphaAt(), juce::roundToInt (0.07f * 255.0f));
    row.playing = true;
    EXPECT_EQ (alphaAt(), juce::roundToInt (0.1f * 255.0f));
    row.mouseExit (test::pressOn (row, {}));
    // Back to the plain state, so that the outline's pixel is transparent before the outline is
    // switched on.
    row.selected = row.playing = false;

    // The waiting-for-key outline runs one pixel inside the edge.
    EXPECT_EQ (test::paintedImageOf (row).getPixelAt (100, 1).getAlpha(), 0);
    row.waitingForKey = true;
    EXPECT_TRUE (near (test::paintedImageOf (row).getPixelAt (100, 1), 0x70a0e0, 128));
}

} // namespace
