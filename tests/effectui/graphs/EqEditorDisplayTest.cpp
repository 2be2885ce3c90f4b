// The EQ editor on the test display: selecting a band of an editor on screen announces it,
// a hidden one says nothing.
#include "effectui/graphs/EqEditor.h"

#include "effects/dynamics/EqEffect.h"
#include "platform/ScreenReaderState.h"
#include "ui/Announce.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (EqEditorOnScreen, SelectingABandAnnouncesItOnlyWhenItChangesOnScreen)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    juce::StringArray spoken;
    // With the query answering true and the sink collecting the texts, what is spoken depends on
    // the editor alone.
    ScreenReaderState::shared().setQuery ([] { return true; });
    setAnnouncementSink ([&spoken] (const juce::String& text, bool) { spoken.add (text); });

    EqEffect eq;
    EqEditor editor (eq);
    editor.stopTimer();
    editor.selectBand (0);
    EXPECT_TRUE (spoken.isEmpty()) << "not on screen";

    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    editor.setTopLeftPosition (user.getPosition() + juce::Point<int> (40, 40));
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    // A window need not count as showing the moment it is made visible, so the message loop runs
    // until it does; selecting earlier could be taken for a hidden editor.
    ASSERT_TRUE (runMessageLoopUntil ([&editor] { return editor.isShowing(); }, 3000));

    editor.selectBand (0);
    EXPECT_TRUE (spoken.isEmpty()) << "the band selected already";
    editor.selectBand (7);
    editor.selectBand (3);
    EXPECT_EQ (spoken, juce::StringArray ({ "EQ band LP", "EQ band 3" }));

    // Return on a chip ends in the same selection and announcement as selectBand, so this adds the
    // third text.
    editor.getChip (0).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (spoken[2], "EQ band HP");
    EXPECT_EQ (editor.bandPanelCaption(), "HIGH PASS");
    EXPECT_FALSE (editor.shapeButton.isVisible());

    editor.removeFromDesktop();
    // The sink refers to the local spoken, so it has to be replaced before spoken goes out of
    // scope.
    setAnnouncementSink (nullptr);
    ScreenReaderState::shared().setQuery ([] { return false; });
}

} // namespace
} // namespace ondrel::test
