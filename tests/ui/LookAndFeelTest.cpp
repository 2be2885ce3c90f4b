/*
 * Checks what the look-and-feel hands back to the framework: colours, menu item sizes, fonts,
 * label and slider geometry, tooltip placement and the text announced to a screen reader. The
 * tests build a fresh OndrelLookAndFeel on the stack and call its methods directly, so no real
 * menu window opens. For large menus they switch the state on and then call the timer's callback
 * by hand instead of waiting for it. The default look-and-feel, the menu style and the last
 * announcement outlive a single test; a scoped helper resets the first, and a jumping clock epoch
 * keeps the last from affecting later tests.
 */
#include "UiTestSupport.h"

#include "ManualClock.h"
#include "MessageLoop.h"
#include "ui/Fonts.h"
#include "ui/OndrelLookAndFeel.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

// Menu announcements remember the last item and its time process-wide: each test's
// clock starts far beyond the previous one, so no earlier announcement holds a new one back.
double nextAnnouncementEpochMs()
{
    // The first call returns 1,100,000 and each later call a million more. That gap is 1000
    // seconds of clock time, while the longest test here moves its clock only 5 seconds, so two
    // tests cannot come within the 2500 ms repeat window of each other.
    static double epoch = 100000.0;
    epoch += 1.0e6;
    return epoch;
}

/** Makes `lf` the framework's default look-and-feel for its lifetime. */
struct ScopedDefaultLookAndFeel
{
    // The framework takes no ownership, so `lf` must outlive this object: declare it first in the
    // same scope.
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lf) { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
    // Null brings back the framework's built-in default, not whatever was the default before, so
    // these objects must not be nested.
    ~ScopedDefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

//==============================================================================
TEST (OndrelLookAndFeel, AppliesTheColourTable)
{
    OndrelLookAndFeel lf;

    struct Row { int id; juce::uint32 argb; };

    // These values are written out by hand so that a wrong edit to the colour table shows up; the
    // loop over the table further down would agree with any value the table holds. The rows
    // include fully transparent entries and one with a partial alpha of 0x59, since alpha must
    // survive too.
    for (const auto row : { Row { juce::ResizableWindow::backgroundColourId, 0xff38383c },
                            Row { juce::Label::backgroundColourId, 0x00000000 },
                            Row { juce::TextButton::buttonOnColourId, 0xff60606a },
                            Row { juce::TextButton::textColourOnId, 0xffffffff },
                            Row { juce::ComboBox::outlineColourId, 0xff151517 },
                            Row { juce::PopupMenu::highlightedBackgroundColourId, 0xff5a5a62 },
                            Row { juce::ScrollBar::thumbColourId, 0xff4a4a50 },
                            Row { juce::ListBox::backgroundColourId, 0xff333338 },
                            Row { juce::TextEditor::focusedOutlineColourId, 0xff70a0e0 },
                            Row { juce::TextEditor::highlightColourId, 0x5970a0e0 },
                            Row { juce::BooleanPropertyComponent::backgroundColourId, 0xff2a2a2e },
                            Row { juce::ProgressBar::foregroundColourId, 0xff70a0e0 },
                            Row { juce::Slider::textBoxOutlineColourId, 0x00000000 } })
        EXPECT_EQ (lf.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;

    // Adding or removing a table entry means changing this count as well.
    EXPECT_EQ (OndrelLookAndFeel::colourTable().size(), 45u);

    // Besides showing that the constructor applies each entry, this fails if an id is listed twice
    // with different colours, because only one of the two can be in force.
    for (const auto& entry : OndrelLookAndFeel::colourTable())
        EXPECT_EQ (lf.findColour (entry.colourId).getARGB(), entry.argb) << std::hex << entry.colourId;
}

TEST (OndrelLookAndFeel, ApplyMenuStyleStoresTheStyleAndResetsTheDefaultsColours)
{
    OndrelLookAndFeel lf;
    // Red serves as a marker: as long as it is still there, no style has been applied to this
    // object.
    lf.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);

    applyMenuStyle (1);
    EXPECT_EQ (menuStyle(), 1);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::red) << "not the default yet";

    {
        // The style reaches only the current default look-and-feel, so `lf` has to be installed
        // before the call for its colours to change.
        ScopedDefaultLookAndFeel scoped (lf);
        applyMenuStyle (2);
    }

    EXPECT_EQ (menuStyle(), 2);
    // The red set by hand is gone, so applying a style discards earlier custom colours on the
    // default look-and-feel.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff2a2a2eu);
}

//==============================================================================
TEST (OndrelLookAndFeel, BeginBigMenuSwitchesTheDefaultToLargeMenus)
{
    OndrelLookAndFeel lf;
    // The caller gets item height 30 in either case; only the switch to the large state depends on
    // which look-and-feel is the default.
    EXPECT_EQ (beginBigMenu(), 30) << "with another default look-and-feel";
    EXPECT_FALSE (lf.isBigMenu());

    ScopedDefaultLookAndFeel scoped (lf);
    EXPECT_EQ (beginBigMenu(), 30);
    EXPECT_TRUE (lf.isBigMenu());
    // The timer polls every 100 ms to find out when the menu has closed, which is what ends the
    // large state.
    EXPECT_TRUE (lf.getBigMenuTimer().isTimerRunning());
    EXPECT_EQ (lf.getBigMenuTimer().getTimerInterval(), 100);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);

    lf.getBigMenuTimer().timerCallback(); // a tick with no menu open
    EXPECT_FALSE (lf.isBigMenu());
    EXPECT_FALSE (lf.getBigMenuTimer().isTimerRunning());
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 11.0f);
}

TEST (OndrelLookAndFeel, TheLargeStateLastsWhileAModalComponentIsOpen)
{
    OndrelLookAndFeel lf;
    lf.startBigMenu();

    juce::Component modal;
    // A plain component will do in place of a menu, because the tick holds the large state for a
    // modal component of another kind as well.
    modal.enterModalState (false);
    lf.getBigMenuTimer().timerCallback();
    EXPECT_TRUE (lf.isBigMenu()) << "an open menu keeps it";
    EXPECT_TRUE (lf.getBigMenuTimer().isTimerRunning());

    modal.exitModalState (0);
    runMessageLoopFor (20); // the manager removes dismissed components asynchronously
    // The dismissed component must be gone from the modal manager before this tick; otherwise it
    // would still count as open and the state would stay large.
    lf.getBigMenuTimer().timerCallback();
    EXPECT_FALSE (lf.isBigMenu());
}

TEST (OndrelLookAndFeel, AComboBoxMenuIsLargeAndAsWideAsTheBox)
{
    OndrelLookAndFeel lf;
    juce::ComboBox box;
    box.setSize (140, 22);
    juce::Label label;

    // Asking for the options also starts the large state as a side effect, so the menu opened with
    // them is measured and drawn in the 14 high font.
    const auto options = lf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getStandardItemHeight(), 30);
    EXPECT_EQ (options.getMinimumWidth(), 140);
    EXPECT_TRUE (lf.isBigMenu()) << "a second menu within 100 ms is still large";
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);

    // No modal component was ever opened here, so the first tick already returns the font to 11.
    lf.getBigMenuTimer().timerCallback();
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 11.0f);
}

// One call to getIdealPopupMenuItemSize and its expected result. `standard` is the item height the
// menu asks for, with 0 meaning that it asks for none.
struct ItemSizeRow
{
    bool big, separator;
    int standard;
    int expectedHeight;
    float fontHeight; // of the measured text; 0 for separators
};

class MenuItemSize : public ::testing::TestWithParam<ItemSizeRow> {};

TEST_P (MenuItemSize, FollowsTheStandardHeightAndTheLargeState)
{
    const auto& row = GetParam();
    OndrelLookAndFeel lf;

    if (row.big)
        lf.startBigMenu();

    int w = 0, h = 0;
    const juce::String text ("Open project");
    lf.getIdealPopupMenuItemSize (text, row.separator, row.standard, w, h);
    EXPECT_EQ (h, row.expectedHeight);

    if (row.separator)
    {
        // A separator has no text to measure, so its width is fixed.
        EXPECT_EQ (w, 50);
    }
    else
    {
        // The width is the text width rounded up plus one item height on each side. With a text
        // 60.2 wide and a height of 14 that is 61 + 28 = 89; raised to 30, the same height rule
        // adds 60 instead.
        auto font = semiboldFont (row.fontHeight);
        EXPECT_EQ (w, (int) std::ceil (font.getStringWidthFloat (text)) + 2 * row.expectedHeight);
    }
}

// A separator takes a tenth of the standard height (30 gives 3, 20 gives 2) or 10 when there is
// none, and the large state does not raise it to 30. For text the font may be at most the standard
// height / 1.3: 24 allows 18.46, so 11 stays, while 12 allows only 9.23 and shrinks it.
INSTANTIATE_TEST_SUITE_P (Rows, MenuItemSize, ::testing::Values (
    ItemSizeRow { false, true,  30, 3,  0.0f },
    ItemSizeRow { false, true,  0,  10, 0.0f },
    ItemSizeRow { false, false, 0,  14, 11.0f },           // round (11 x 1.3)
    ItemSizeRow { false, false, 24, 24, 11.0f },
    ItemSizeRow { false, false, 12, 12, 12.0f / 1.3f },    // the font shrinks to fit
    ItemSizeRow { true,  false, 0,  30, 14.0f },           // round (14 x 1.3) = 18, raised to 30
    ItemSizeRow { true,  false, 20, 30, 14.0f },           // 14 fits under 20 / 1.3; raised to 30
    ItemSizeRow { true,  true,  20, 2,  0.0f }));

TEST (OndrelLookAndFeel, MenuBorderIsTwo)
{
    OndrelLookAndFeel lf;
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 2);
}

//==============================================================================
TEST (OndrelLookAndFeel, FontsAreSemiboldInFixedSizes)
{
    OndrelLookAndFeel lf;
    juce::ComboBox box;
    juce::Label label;
    // An unusual height shows that a label keeps its own size, while combo boxes and menus use 11
    // whatever the component.
    label.setFont (juce::Font (17.0f));

    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 17.0f);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 11.0f);

    // The semibold check runs only on machines that have this font file; elsewhere the bold
    // fallback below is what gets tested.
    if (juce::File ("/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf").existsAsFile())
    {
        EXPECT_TRUE (hasRealSemiboldFace());
        EXPECT_TRUE (semiboldFont (11.0f).getTypefaceStyle().containsIgnoreCase ("semibold"))
            << semiboldFont (11.0f).getTypefaceName();
    }

    if (! hasRealSemiboldFace())
    {
        EXPECT_TRUE (semiboldFont (11.0f).isBold()) << "falls back to bold";
    }

    EXPECT_TRUE (boldFont (10.0f).isBold());
    // Only the height may change: the italic style of the font passed in has to carry over.
    EXPECT_FLOAT_EQ (fontWithHeight (juce::Font (12.0f, juce::Font::italic), 20.0f).getHeight(), 20.0f);
    EXPECT_TRUE (fontWithHeight (juce::Font (12.0f, juce::Font::italic), 20.0f).isItalic());
}

TEST (OndrelLookAndFeel, ButtonFontsFollowTheirProperties)
{
    struct Row { bool tiny, menu, pill; float height; bool bold; };

    // The last row sets all three properties and still expects bold at 10, so pillFont wins over
    // the other two.
    for (const auto row : { Row { false, false, false, 11.0f, false }, Row { true, false, false, 8.0f, false },
                            Row { false, true, false, 14.0f, false }, Row { false, false, true, 10.0f, true },
                            Row { true, true, true, 10.0f, true } })
    {
        juce::TextButton button;
        button.getProperties().set ("tinyText", row.tiny);
        button.getProperties().set ("menuFont", row.menu);
        button.getProperties().set ("pillFont", row.pill);

        const auto font = OndrelLookAndFeel::buttonFont (button);
        EXPECT_FLOAT_EQ (font.getHeight(), row.height);

        // A false `bold` in a row means the style is left unchecked, not that the font must be
        // light.
        if (row.bold)
        {
            EXPECT_EQ (font.getTypefaceStyle(), "Bold");
        }
    }
}

TEST (OndrelLookAndFeel, ComboTextAndSliderBoxesArePlaced)
{
    OndrelLookAndFeel lf;
    juce::ComboBox box;
    box.setSize (120, 24);
    juce::Label label;
    lf.positionComboBoxText (box, label);
    // From a box of 120 x 24 the text leaves 4 px at the left, 10 at the right and 1 above and
    // below: 120 - 4 - 10 = 106 and 24 - 2 = 22.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (4, 1, 106, 22));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 11.0f);

    juce::Slider slider;
    // The look-and-feel returns a raw pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<juce::Label> textBox (lf.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (textBox->getFont().getHeight(), 10.0f);
    EXPECT_EQ (textBox->getJustificationType(), juce::Justification (juce::Justification::centred));
}

TEST (OndrelLookAndFeel, ThumbRadiiFollowTheFaderHandle)
{
    OndrelLookAndFeel lf;

    struct Row { juce::Slider::SliderStyle style; int w, h; double handleH; int expected; };

    // A vertical fader uses half its handle height, rounded down (39 gives 19), or 23 when no
    // handle height is set. For the rotary styles half the width counts, up to 12: 20 wide gives
    // 10, while 60 wide would give 30 and is held at 12. The bar, 16 high, gives 8.
    for (const auto row : { Row { juce::Slider::LinearHorizontal, 200, 40, -1.0, 11 },
                            Row { juce::Slider::LinearVertical, 60, 300, -1.0, 23 },
                            Row { juce::Slider::LinearVertical, 60, 300, 39.0, 19 },
                            Row { juce::Slider::LinearVertical, 60, 300, 40.0, 20 },
                            Row { juce::Slider::RotaryVerticalDrag, 20, 40, -1.0, 10 },
                            Row { juce::Slider::RotaryVerticalDrag, 60, 60, -1.0, 12 },
                            Row { juce::Slider::LinearBar, 100, 16, -1.0, 8 } })
    {
        juce::Slider slider (row.style, juce::Slider::NoTextBox);
        slider.setSize (row.w, row.h);

        // With -1 the property stays unset, which is a different case from setting it to a small
        // number.
        if (row.handleH > 0.0)
            slider.getProperties().set ("faderHandleH", row.handleH);

        EXPECT_EQ (lf.getSliderThumbRadius (slider), row.expected) << row.style << " " << row.handleH;
    }
}

//==============================================================================
TEST (OndrelLookAndFeel, TooltipsSitCentredAboveThePointer)
{
    OndrelLookAndFeel lf;
    const juce::Rectangle<int> screen (0, 0, 1920, 1040);
    const juce::String tip ("Mixer tempo");

    const auto middle = lf.getTooltipBounds (tip, { 960, 500 }, screen);
    EXPECT_EQ (middle.getBottom(), 500 - 14);
    // Halving in integers matters here: an odd width has to round the same way as in the code
    // under test.
    EXPECT_EQ (middle.getX(), 960 - middle.getWidth() / 2);
    // The exact size depends on the installed font, so only lower bounds are checked.
    EXPECT_GT (middle.getWidth(), 14);
    EXPECT_GT (middle.getHeight(), 6);

    // The bottom edge would be at 5 - 14 = -9, above the screen, so the tooltip is shifted down
    // without being resized.
    const auto top = lf.getTooltipBounds (tip, { 960, 5 }, screen);
    EXPECT_EQ (top.getY(), 0) << "moved down inside the parent, over the pointer";
    EXPECT_EQ (top.getWidth(), middle.getWidth());
    EXPECT_EQ (top.getHeight(), middle.getHeight());

    // Centred on x = 1919 about half the tooltip would lie off screen, so it slides left until its
    // right edge meets 1920; the vertical position needs no change.
    const auto corner = lf.getTooltipBounds (tip, { 1919, 1039 }, screen);
    EXPECT_EQ (corner.getRight(), 1920);
    EXPECT_EQ (corner.getBottom(), 1039 - 14);

    const auto left = lf.getTooltipBounds (tip, { 3, 500 }, screen);
    EXPECT_EQ (left.getX(), 0);

    const auto tiny = lf.getTooltipBounds ("A much longer tooltip text than the area", { 50, 50 }, { 10, 10, 40, 12 });
    EXPECT_EQ (tiny, juce::Rectangle<int> (10, 10, 40, 12)) << "never larger than the parent";
}

//==============================================================================
TEST (OndrelLookAndFeel, AHighlightedMenuItemIsAnnouncedOnceWithinTwoAndAHalfSeconds)
{
    ManualClock clock;
    // The clock must be set before the first draw, since that draw is compared with the time of
    // the last announcement made anywhere in the process.
    clock.setMillis (nextAnnouncementEpochMs());
    OndrelLookAndFeel lf (clock);
    ScopedScreenReader reader (true);
    AnnouncementRecorder recorder;
    auto image = blankImage (200, 30);
    juce::Graphics g (image);
    const juce::Rectangle<int> area (0, 0, 200, 30);

    // The five flags are separator, active, highlighted, ticked and submenu. This item is inactive
    // but highlighted, and the second identical call acts like a repaint at the same moment, which
    // must stay silent.
    lf.drawPopupMenuItem (g, area, false, false, true, true, true, "Open recent", "Ctrl+O", nullptr, nullptr);
    lf.drawPopupMenuItem (g, area, false, false, true, true, true, "Open recent", "Ctrl+O", nullptr, nullptr);

    ASSERT_EQ (recorder.entries.size(), 1u);
    EXPECT_EQ (recorder.entries[0].text, "Open recent, Ctrl+O, checked, submenu, unavailable");
    EXPECT_FALSE (recorder.entries[0].high);

    // Only this first item speaks. The three after it are silent for one reason each: not
    // highlighted, a separator, and an empty text.
    lf.drawPopupMenuItem (g, area, false, true, true, false, false, "Save as", {}, nullptr, nullptr);
    lf.drawPopupMenuItem (g, area, false, true, false, false, false, "Close", {}, nullptr, nullptr);
    lf.drawPopupMenuItem (g, area, true, true, true, false, false, "Separator", {}, nullptr, nullptr);
    lf.drawPopupMenuItem (g, area, false, true, true, false, false, {}, {}, nullptr, nullptr);

    ASSERT_EQ (recorder.entries.size(), 2u);
    EXPECT_EQ (recorder.entries[1].text, "Save as");

    // The clock has not moved, yet this item speaks again, because only the latest announced item
    // is remembered and that is now "Save as".
    lf.drawPopupMenuItem (g, area, false, true, true, false, false, "Open recent", {}, nullptr, nullptr);
    EXPECT_EQ (recorder.entries.size(), 3u) << "another item came between";
}

TEST (OndrelLookAndFeel, AMenuItemIsAnnouncedAgainOnce2500MsHavePassed)
{
    ManualClock clock;
    clock.setMillis (nextAnnouncementEpochMs());
    OndrelLookAndFeel lf (clock);
    ScopedScreenReader reader (true);
    AnnouncementRecorder recorder;
    auto image = blankImage (200, 30);
    juce::Graphics g (image);
    auto hover = [&] { lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, false, false,
                                             "Rename scene", {}, nullptr, nullptr); };

    struct Step { double advanceMs; size_t expectedEntries; };

    // The wait counts from the last announcement, not from the last draw. The first draw speaks,
    // those at 1000 and 2499 ms stay silent without prolonging the wait, and the one at exactly
    // 2500 ms speaks. From there the count restarts: 2499 ms is silent and 2500 speaks.
    for (const auto step : { Step { 0.0, 1 }, Step { 1000.0, 1 }, Step { 1499.0, 1 }, Step { 1.0, 2 },
                             Step { 2499.0, 2 }, Step { 1.0, 3 } })
    {
        clock.advanceMillis (step.advanceMs);
        hover();
        EXPECT_EQ (recorder.entries.size(), step.expectedEntries) << "after " << step.advanceMs << " ms more";
    }

    for (const auto& e : recorder.entries)
        EXPECT_EQ (e.text, "Rename scene");
}

TEST (OndrelLookAndFeel, MenuItemsAreNotAnnouncedWithoutAScreenReader)
{
    OndrelLookAndFeel lf;
    AnnouncementRecorder recorder;
    auto image = blankImage (200, 30);
    juce::Graphics g (image);
    // The item is active, highlighted and has a text, so the absent screen reader is the only
    // thing left to keep it quiet.
    lf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, false, false, "Quiet item", {}, nullptr, nullptr);
    EXPECT_TRUE (recorder.entries.empty());
}

} // namespace
} // namespace ondrel::test
