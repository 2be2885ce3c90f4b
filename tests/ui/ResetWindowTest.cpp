/*
 * Tests the reset window and the third-party licence text. The fixture replaces the window's alert
 * with a stub that records the question and keeps its callback, so a test can answer later and
 * look at what happened in between. Clicks are imitated on the row toggles, each row adds its bit
 * to a mask, and that mask reaches the window's own callback only after a confirmed answer. The
 * remaining tests check the layout in pixels, the closing keys, the painted note and the licence
 * sections.
 */
#include "ui/ResetWindow.h"
#include "ui/ThirdPartyLicenses.h"
#include "platform/capture/AppCapture.h"

#include <gtest/gtest.h>

using namespace ondrel;

namespace
{
class ResetWindowTest : public ::testing::Test
{
protected:
    ResetWindowTest()
    {
        // Nothing is shown and nothing blocks: confirm returns with the question still open until
        // a test calls `answer` with a button index, 1 for Reset and 0 for Cancel.
        content().showAlert = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
        {
            alertMessage = options.getMessage();
            alertButtons = { options.getButtonText (0), options.getButtonText (1) };
            answer = std::move (onResult);
        };
        window.setVisible (false);
    }

    ResetWindow::Content& content() { return window.getContent(); }

    /** What a mouse click on row i does. */
    void click (int row)
    {
        auto& toggle = content().rowToggle (row);
        // The state is flipped first because the handler works from the new state, and without
        // notification so that onClick runs once, from the line below.
        toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
        toggle.onClick();
    }

    bool ticked (int row) { return content().rowToggle (row).getToggleState(); }

    // Declared before the window, whose callback writes to it, so it exists for as long as the
    // window does.
    juce::Array<int> masks;
    ResetWindow window { [this] (int mask) { masks.add (mask); } };
    juce::String alertMessage;
    juce::StringArray alertButtons;
    std::function<void (int)> answer;
};
} // namespace

TEST_F (ResetWindowTest, NineRowsInOrderAndTheSizeFollowsThem)
{
    const char* const titles[] = { "Reset All", "Settings", "Hardware", "Key Commands", "Plug-In Scanner",
                                   "Presets", "Scenes", "Sample Pad Kits", "Recordings" };
    // Reset All has no bit of its own. The seven groups after it add up to 127, or 0x7f, and
    // Recordings is 128.
    const int bits[] = { 0, 1, 2, 4, 8, 16, 32, 64, 128 };

    ASSERT_EQ (content().getNumRows(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (content().rowToggle (i).getButtonText(), titles[i]);
        EXPECT_EQ (content().rowBit (i), bits[i]);
        // The description label is hidden from accessibility, so its text has to be available as
        // the toggle's tooltip too.
        EXPECT_EQ (content().rowToggle (i).getTooltip(), content().rowDescription (i).getText());
        EXPECT_FALSE (content().rowDescription (i).isAccessible());
        EXPECT_FALSE (ticked (i));
    }

    EXPECT_EQ (content().getWidth(), 520);
    // The buttons start at 522 and are 30 high; with the 14 px margin below them that makes 566.
    EXPECT_EQ (content().getHeight(), 566);
    EXPECT_EQ (content().getTitle(), "Reset");
    EXPECT_EQ (window.getName(), "Reset");
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_FALSE (window.isResizable());

    // Layout: 46 px a row, 8 more after Reset All, the buttons at the bottom right.
    EXPECT_EQ (content().rowToggle (0).getBounds(), juce::Rectangle<int> (14, 14, 492, 24));
    // The description sits 24 px below its toggle and 26 px further in, ending at the same right
    // edge of 506. Row 1 then starts at 14 + 46 + 8 = 68.
    EXPECT_EQ (content().rowDescription (0).getBounds(), juce::Rectangle<int> (40, 38, 466, 20));
    EXPECT_EQ (content().rowToggle (1).getBounds(), juce::Rectangle<int> (14, 68, 492, 24));
    // Reset ends at 506, 14 px from the edge, and Cancel ends at 408, which leaves 8 px between
    // them.
    EXPECT_EQ (content().getResetButton().getBounds(), juce::Rectangle<int> (416, 522, 90, 30));
    EXPECT_EQ (content().getCancelButton().getBounds(), juce::Rectangle<int> (318, 522, 90, 30));
}

TEST_F (ResetWindowTest, ResetAllFollowsTheSevenGroupsAndRecordingsStaysApart)
{
    EXPECT_FALSE (content().getResetButton().isEnabled());

    for (int row = 1; row <= 7; ++row)
    {
        // Checked before each click, so with six groups ticked Reset All must still be off; the
        // seventh click turns it on.
        EXPECT_FALSE (ticked (0)) << row;
        click (row);
    }
    EXPECT_TRUE (ticked (0));
    EXPECT_FALSE (ticked (8));
    EXPECT_EQ (content().tickedMask(), 0x7f);

    // Row 3 carries bit 4, so the mask falls from 127 to 123 and Reset All goes off while the
    // other six stay ticked.
    click (3);
    EXPECT_FALSE (ticked (0));
    EXPECT_EQ (content().tickedMask(), 0x7f & ~4);

    // Reset All ticks and unticks all seven, never Recordings.
    click (0);
    EXPECT_EQ (content().tickedMask(), 0x7f);
    click (0);
    EXPECT_EQ (content().tickedMask(), 0);
    EXPECT_FALSE (content().getResetButton().isEnabled());

    click (8);
    EXPECT_EQ (content().tickedMask(), 128);
    EXPECT_FALSE (ticked (0));
    // Recordings alone is enough to enable the button, although it has no effect on Reset All.
    EXPECT_TRUE (content().getResetButton().isEnabled());
}

TEST_F (ResetWindowTest, ConfirmingAsksOnceAndOnlyTheResetAnswerCallsBack)
{
    click (1);
    click (8);
    content().confirm();

    EXPECT_EQ (alertMessage, "Reset these now?\n\nSettings, Recordings\n\nOndrel closes. They are moved to the folder "
                             "\"Ondrel Reset (date)\" when you open it again.");
    EXPECT_EQ (alertButtons, juce::StringArray ({ "Reset", "Cancel" }));

    // Cancelling drops the question without a callback and leaves the ticks, so the next confirm
    // asks about the same rows.
    answer (0);
    EXPECT_TRUE (masks.isEmpty());

    // The mask is the one taken when asked, not after later ticks.
    content().confirm();
    // This tick would add 2 to the mask, but the question was already asked with 1 + 128 = 129,
    // and that is what must arrive.
    click (2);
    // The fixture hid the window, so it has to be visible again for the hiding to be seen.
    window.setVisible (true);
    answer (1);
    EXPECT_EQ (masks, juce::Array<int> ({ 1 | 128 }));
    EXPECT_FALSE (window.isVisible());
}

TEST_F (ResetWindowTest, EscapeAndCtrlWHideTheWindowAndKeepTheTicks)
{
    struct Row { juce::KeyPress key; bool hides; };
    // Escape works only without modifiers. Ctrl+W also accepts Shift, but not Alt, and W alone
    // does nothing.
    const Row rows[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress ('W', juce::ModifierKeys::ctrlModifier, 0), true },
        { juce::KeyPress ('W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0), true },
        { juce::KeyPress ('W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('W', juce::ModifierKeys(), 0), false },
    };

    click (2);
    for (const auto& row : rows)
    {
        // An earlier row may have hidden the window, so each one starts from a visible window.
        window.setVisible (true);
        window.keyPressed (row.key);
        EXPECT_EQ (! window.isVisible(), row.hides) << row.key.getTextDescription();
    }

    window.setVisible (true);
    content().getCancelButton().onClick();
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (ticked (2));
}

TEST (ThirdPartyLicenses, ListWhatTheBuildLinksInFramedSections)
{
    const auto text = thirdPartyLicenseText();
    const auto dashes = juce::String::repeatedString ("-", 60);

    EXPECT_TRUE (text.startsWith ("THIRD-PARTY SOFTWARE AND TRADEMARKS\n"));
    EXPECT_TRUE (text.contains ("VST is a trademark of Steinberg Media Technologies GmbH"));
    EXPECT_TRUE (text.contains (dashes + "\nVST 3 SDK\n" + dashes));
    EXPECT_TRUE (text.contains ("Steinberg VST3 License,\nor alternatively under the terms of the General Public License"));
    EXPECT_TRUE (text.contains (dashes + "\nJUCE\n" + dashes));
    EXPECT_TRUE (text.contains ("Made with JUCE 7.0.5"));
    EXPECT_TRUE (text.contains ("libcurl"));
    EXPECT_TRUE (text.contains ("libmpg123 (MP3): GNU Lesser General Public License 2.1"));
    EXPECT_TRUE (text.contains ("FFTW (the analysers' transforms): GNU General Public License 2 or later"));
    // The list has to match the build: the library is named exactly when application capture is
    // compiled in.
    EXPECT_EQ (text.contains ("libpulse (application capture)"), appcap::buildHasAppCapture());
    EXPECT_FALSE (text.contains ("MIT License"));
   #if ! JUCE_ASIO
    EXPECT_FALSE (text.contains ("ASIO"));
   #endif

    const auto editor = makeThirdPartyLicenseEditor();
    EXPECT_TRUE (editor->isReadOnly());
    EXPECT_TRUE (editor->isMultiLine());
    EXPECT_FALSE (editor->isCaretVisible());
    EXPECT_EQ (editor->getText(), text);
    EXPECT_EQ (editor->getTitle(), "Third-party licenses");
    EXPECT_EQ (editor->getBounds().getWidth(), 720);
    EXPECT_EQ (editor->getBounds().getHeight(), 480);
}

TEST_F (ResetWindowTest, PaintsTheBackgroundAndTheNoteBelowTheRows)
{
    juce::Image image (juce::Image::ARGB, content().getWidth(), content().getHeight(), true);
    {
        // The inner scope ends the graphics context before the pixels are read.
        juce::Graphics g (image);
        content().paint (g);
    }

    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff38383cu);

    // The note: 8 + 9 rows of 46 below the top margin, 6 more, at most 44 high.
    const int top = 14 + 9 * 46 + 8 + 6;
    int inked = 0;
    for (int y = top; y < top + 44; ++y)
        for (int x = 14; x < content().getWidth() - 14; ++x)
            inked += image.getPixelAt (x, y).getARGB() != 0xff38383cu ? 1 : 0;
    // The number of inked pixels varies with the font, so the test asks only for enough to show
    // that text was drawn.
    EXPECT_GT (inked, 200);

    // Nothing of it above the note area.
    int above = 0;
    // Only the content's own paint ran, not that of its child components. That is why these ten
    // rows are blank although the last description reaches down to 434.
    for (int y = top - 10; y < top; ++y)
        for (int x = 14; x < content().getWidth() - 14; ++x)
            above += image.getPixelAt (x, y).getARGB() != 0xff38383cu ? 1 : 0;
    EXPECT_EQ (above, 0);
}
