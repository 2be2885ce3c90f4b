#include "StripTestSupport.h"

#include "strip/StripSelection.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** `count` Audio strips side by side, 100 px each, laid out as the mixer does; counts
    the selection hook's calls. */
struct Row : StripArea
{
    explicit Row (int count)
    {
        for (int i = 1; i <= count; ++i)
            add (Type::audio, i).setStripPosition (i, count);

        selectionChangedHook() = [this] { ++hookCalls; };
    }

    ~Row() { selectionChangedHook() = nullptr; }

    ChannelStrip& operator[] (size_t i) { return *strips[i]; }

    juce::Array<ChannelStrip*> pick (std::initializer_list<size_t> which)
    {
        juce::Array<ChannelStrip*> list;
        for (auto i : which)
            list.add (strips[i].get());
        return list;
    }

    int hookCalls = 0;
};

TEST (StripSelectionTest, OnlyTheFirstSelectedStripIsAnnouncedAndOnlyOnceCounted)
{
    ScopedScreenReader reader (true);
    Announcements said;
    Row row (9);
    row[3].setChannelName ("Mic");

    row[3].setSelected (true);
    row[5].setSelected (true);
    EXPECT_EQ (said.texts, juce::StringArray ({ "Mic, channel 4 of 9, selected" }));
    EXPECT_EQ (row.hookCalls, 2);

    // Selecting a selected strip changes nothing and tells nobody.
    row[3].setSelected (true);
    EXPECT_EQ (row.hookCalls, 2);
    EXPECT_EQ (selectedStrips(), row.pick ({ 3, 5 }));

    clearStripSelection();
    EXPECT_EQ (row.hookCalls, 4);   // once per strip
    EXPECT_FALSE (row[3].isSelected() || row[5].isSelected());

    // Before the first layout nothing is announced.
    row[0].setStripPosition (0, 0);
    row[0].setSelected (true);
    EXPECT_EQ (said.texts.size(), 1);
}

TEST (StripSelectionTest, TheLassoTakesStripsTouchingItsRightEndInEitherDirection)
{
    Row row (5);   // strips at 0, 100, 200, 300, 400

    for (auto [from, to] : { std::pair { 300, 100 }, std::pair { 100, 300 } })
    {
        selectStripsInRange (row.parent, from, to);
        // The strip ending at 100 stays out, the one starting at 300 is in.
        EXPECT_EQ (selectedStrips(), row.pick ({ 1, 2, 3 })) << from << " to " << to;
        EXPECT_EQ (selectionAnchor().getComponent(), &row[1]);
    }

    row[2].setVisible (false);
    selectStripsInRange (row.parent, 150, 250);
    EXPECT_EQ (selectedStrips(), row.pick ({ 1 }));
}

TEST (StripSelectionTest, ARangeRunsLeftToRightAndSkipsHiddenStrips)
{
    Row row (4);
    row[1].setVisible (false);
    row[3].setSelected (true);

    ChannelStrip::extendSelectionTo (row[2], row[0]);
    EXPECT_TRUE (row[0].isSelected() && row[2].isSelected() && row[3].isSelected());
    EXPECT_FALSE (row[1].isSelected());

    // Strips of different parents: nothing.
    clearStripSelection();
    ChannelStrip loose (Type::audio, 9);
    ChannelStrip::extendSelectionTo (row[0], loose);
    EXPECT_TRUE (selectedStrips().isEmpty());
}

TEST (StripSelectionTest, EditTargetsPutTheSelectionFirstThenTheGroupEachOnce)
{
    Row row (6);
    row[1].groupNumber = row[3].groupNumber = row[5].groupNumber = 2;

    // Not selected: the other group members in child order.
    EXPECT_EQ (editTargetStrips (row[3]), row.pick ({ 1, 5 }));
    EXPECT_EQ (selectionOrSelf (row[3]), row.pick ({ 3 }));

    // Selected with two ungrouped strips and one grouped one: the selection first.
    row[4].setSelected (true);
    row[3].setSelected (true);
    row[0].setSelected (true);
    row[5].setSelected (true);
    EXPECT_EQ (editTargetStrips (row[3]), row.pick ({ 4, 0, 5, 1 }));
    EXPECT_EQ (selectionOrSelf (row[3]), row.pick ({ 4, 3, 0, 5 }));
    EXPECT_EQ (editTargetStrips (row[4]), row.pick ({ 3, 0, 5 }));

    // Hidden members still follow their group.
    row[1].setVisible (false);
    EXPECT_TRUE (editTargetStrips (row[3]).contains (&row[1]));

    // The only selected strip without a group has no targets.
    clearStripSelection();
    row[2].setSelected (true);
    EXPECT_TRUE (editTargetStrips (row[2]).isEmpty());
    EXPECT_EQ (selectionOrSelf (row[2]), row.pick ({ 2 }));
}

TEST (StripSelectionTest, ADeletedAnchorOrLassoStripLeavesTheGesturesHarmless)
{
    Row row (3);
    row[0].lassoStartX = 10;
    selectionAnchor() = &row[0];
    lassoStrip() = &row[0];
    row[0].setSelected (true);

    row.strips.erase (row.strips.begin());

    EXPECT_EQ (selectionAnchor().getComponent(), nullptr);
    EXPECT_EQ (lassoStrip().getComponent(), nullptr);
    EXPECT_TRUE (selectedStrips().isEmpty());

    row[1].setSelected (true);
    updateLassoSelection();   // no lasso: the selection stays
    EXPECT_EQ (selectedStrips(), row.pick ({ 1 }));
}

TEST (StripSelectionTest, TheLassoFollowsThePointerFromItsStart)
{
    Row row (4);
    lassoStrip() = &row[0];
    row[0].lassoStartX = 50;

    updateLassoSelection();

    // Wherever the pointer is, the span from 50 to its x covers the first strip.
    EXPECT_TRUE (row[0].isSelected());
    EXPECT_EQ (selectionAnchor().getComponent(), &row[0]);
}

} // namespace
} // namespace ondrel::test
