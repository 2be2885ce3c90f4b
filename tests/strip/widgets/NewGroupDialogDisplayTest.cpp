/*
 * Drives the dialog that makes a channel group and moves the given strips into it. The group list
 * is global, so each test fills it with groups 1 and 3 first and empties it afterwards. The dialog
 * acts when it is closed, through the message loop, so the tests close it by result code and wait
 * before they look at groups and strips.
 */
#include "StripTestSupport.h"
#include "TempHome.h"

#include "MessageLoop.h"
#include "strip/state/ChannelGroups.h"
#include "strip/widgets/NewGroupDialog.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

void close (juce::AlertWindow* dialog, int result)
{
    // The dialog is deleted some time after it ends. The safe pointer turns null then, and by that
    // time the result has been handled.
    juce::Component::SafePointer<juce::AlertWindow> watch (dialog);
    dialog->exitModalState (result);
    ASSERT_TRUE (runMessageLoopUntil ([&watch] { return watch == nullptr; }, 3000));
}

// The temporary home is the first base, so it is set up before the strips and removed after them.
struct GroupDialog : InTempHome, StripArea
{
    GroupDialog() { channelGroups() = { { 1, "One", 0 }, { 3, "Three", 0 } }; }
    ~GroupDialog() { channelGroups().clear(); }
};

TEST (NewGroupDialogTest, OffersTheNextIdAndMakesTheGroupOnCreate)
{
    GroupDialog area;
    auto& a = area.add (Type::audio, 1);
    auto& b = area.add (Type::audio, 2);
    a.groupNumber = 1;
    b.groupNumber = 3;

    showNewGroupDialog ({ &a, &b });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "New Channel Group");
    // The offered id is one above the highest, 3 + 1 = 4; the gap at 2 is not filled.
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Group 4");
    EXPECT_EQ (dialog->getNumButtons(), 2);

    // Blanks around the typed name are cut off before it is stored.
    dialog->getTextEditor ("name")->setText ("  Band  ");
    close (dialog, 1);

    // The strips left groups 1 and 3, which nobody carries any more.
    ASSERT_EQ (channelGroups().size(), 1u);
    EXPECT_EQ (channelGroups()[0].id, 4);
    EXPECT_EQ (channelGroups()[0].name, "Band");
    EXPECT_EQ (channelGroups()[0].colour, 0xFFE91E8Cu);
    EXPECT_EQ (a.groupNumber, 4);
    EXPECT_EQ (b.groupNumber, 4);
}

TEST (NewGroupDialogTest, CancelAndDeletedStripsChangeNothing)
{
    GroupDialog area;
    auto& a = area.add (Type::audio, 1);
    showNewGroupDialog ({ &a });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // Result 0 is Cancel: both groups stay and the strip remains in none.
    close (dialog, 0);
    EXPECT_EQ (channelGroups().size(), 2u);
    EXPECT_EQ (a.groupNumber, 0);

    // Without strips there is nothing to group, so no dialog opens.
    showNewGroupDialog ({});
    EXPECT_EQ (openDialog(), nullptr);

    showNewGroupDialog ({ &a });
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // The strips go while the dialog is open, so it must not touch the pointers it was given.
    area.strips.clear();
    close (dialog, 1);
    ASSERT_EQ (channelGroups().size(), 3u);   // made, with no strip left to join it
    // Groups 1 and 3 are still in the list although no strip carries them here.
    EXPECT_EQ (channelGroups().back().id, 4);
}

} // namespace
} // namespace ondrel::test
