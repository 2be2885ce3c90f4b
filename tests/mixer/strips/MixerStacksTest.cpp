/*
 * Exercises summing stacks: selected strips are routed to a bus of their own, and a new Aux strip,
 * the head, listens to that bus. Membership is held in fields on the strips (stackOf, stackHead,
 * stackPosition, stackPrevOut), while the routing lives in the input and output boxes.
 * layoutStrips compares the two and clears the fields where they disagree, so the tests change a
 * route, run a layout and then read the fields. Collapsing, releasing and removing a stack go
 * through its head.
 */
#include "MixerTestRig.h"

#include "engine/RoutingIds.h"
#include "strip/StripSelection.h"
#include "ui/ServiceHooks.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

class MixerStacksTest : public MixerWindowTest
{
protected:
    ChannelStrip& strip (Type type, int index) { return stripOf (type, index); }

    void select (std::initializer_list<ChannelStrip*> list)
    {
        clearStripSelection();
        for (auto* s : list)
            s->setSelected (true);
    }

    /** Sums the selected strips and returns the head made (null when none was). */
    ChannelStrip* sum()
    {
        // Summing reports nothing back, so an unchanged strip count stands for "no stack made".
        // Otherwise the new head is found as the selected strip with stackHead set, which works
        // because summing leaves the head as the selection. An older head is not selected and is
        // passed over.
        const int before = mixer->strips.size();
        mixer->sumSelectedChannels();
        if (mixer->strips.size() == before)
            return nullptr;

        for (auto* s : mixer->strips)
            if (s->stackHead && s->isSelected())
                return s;
        return nullptr;
    }

    int position (const ChannelStrip& s) const { return mixer->strips.indexOf (&s); }
};

TEST_F (MixerStacksTest, SummingTwoStripsMakesAHeadBeforeThemOnTheFirstSumBus)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a3 = strip (Type::audio, 3);
    // An output other than Audio 1's shows that the previous output is remembered per strip.
    a3.setOutputId (destinationIdForOutputPair (2));
    const int a1Output = a1.outputBox.getSelectedId();
    const int leftmost = position (a1);
    mixer->layoutStrips();
    // The view starts at 0, so the later check shows that inserting the head did not scroll the
    // strips.
    mixer->viewport.setViewPosition (0, 0);

    select ({ &a3, &a1 });
    auto* head = sum();
    ASSERT_NE (head, nullptr);

    EXPECT_EQ (head->getType(), Type::aux);
    EXPECT_EQ (head->channelName, "Sum 1");
    // The first sum bus is 257. It appears as input id 5257 on the head, as output id 7257 on the
    // members and as plain 257 in stackOf.
    EXPECT_EQ (head->inputBox.getSelectedId(), 5257);
    EXPECT_TRUE (head->stackHead);
    EXPECT_EQ (head->stackOf, 257);
    EXPECT_EQ (position (*head), leftmost);
    EXPECT_EQ (position (a1), leftmost + 1);
    EXPECT_EQ (position (a3), leftmost + 2);   // list order, not selection order

    for (auto* member : { &a1, &a3 })
    {
        EXPECT_EQ (member->outputBox.getSelectedId(), 7257);
        EXPECT_EQ (member->stackOf, 257);
        EXPECT_FALSE (member->stackHead);
    }
    EXPECT_EQ (a1.stackPrevOut, a1Output);
    EXPECT_EQ (a3.stackPrevOut, destinationIdForOutputPair (2));
    // stackPosition is 1 for the first member, 2 for one in between, 3 for the last and 4 for a
    // member on its own; 0 means no stack.
    EXPECT_EQ (a1.stackPosition, 1);
    EXPECT_EQ (a3.stackPosition, 3);
    EXPECT_EQ (selectedStrips(), juce::Array<ChannelStrip*> ({ head }));
    EXPECT_EQ (mixer->viewport.getViewPositionX(), 0);

    // A second stack takes the next bus and the next name.
    select ({ &strip (Type::audio, 2), &strip (Type::aux, 1) });
    auto* second = sum();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->channelName, "Sum 2");
    EXPECT_EQ (second->stackOf, 258);
}

TEST_F (MixerStacksTest, FewerThanTwoEligibleStripsOrNoFreeBusMakeNothing)
{
    // The master is not eligible, which leaves one strip here, and one is too few.
    auto& master = strip (Type::master, 1);
    select ({ &strip (Type::audio, 1), &master });
    EXPECT_EQ (sum(), nullptr);

    select ({});
    EXPECT_EQ (sum(), nullptr);

    // Every sum bus taken by some strip's extra outputs.
    while (mixer->strips.size() < 20)
        mixer->addChannel (Type::audio);

    // Buses 257 to 384 are 128 in number, handed out one per extra output. The counter passes 384
    // only after the last bus has been placed, so the assertion stops the test when 20 strips have
    // too few extra outputs to hold them. Leftover slots get 0.
    int bus = 257;
    for (auto* s : mixer->strips)
        for (auto& extra : s->outputExtra)
            extra = bus <= 384 ? destinationIdForBus (bus++) : 0;
    ASSERT_GT (bus, 384);

    select ({ &strip (Type::audio, 1), &strip (Type::audio, 2) });
    EXPECT_EQ (sum(), nullptr);
    EXPECT_EQ (strip (Type::audio, 1).stackOf, 0);
}

TEST_F (MixerStacksTest, LayoutRepairsMembersAndHeads)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    auto& a3 = strip (Type::audio, 3);
    select ({ &a1, &a2, &a3 });
    auto* head = sum();
    ASSERT_NE (head, nullptr);
    EXPECT_EQ (a2.stackPosition, 2);

    // A member routed away leaves at the next layout; its output stays.
    a2.setOutputId (1);
    mixer->layoutStrips();
    EXPECT_EQ (a2.stackOf, 0);
    EXPECT_EQ (a2.stackPrevOut, 0);
    EXPECT_EQ (a2.outputBox.getSelectedId(), 1);
    EXPECT_EQ (a1.stackPosition, 1);
    EXPECT_EQ (a3.stackPosition, 3);

    // Of two heads of one bus only the first in list order stays.
    auto& aux4 = strip (Type::aux, 4);
    // Aux 4 gets the input, flag and bus number of a valid head, so its place after the first head
    // in the list is what decides against it.
    aux4.setInputId (5257);
    aux4.stackHead = true;
    aux4.stackOf = 257;
    ASSERT_GT (position (aux4), position (*head));
    mixer->layoutStrips();
    EXPECT_TRUE (head->stackHead);
    EXPECT_FALSE (aux4.stackHead);
    EXPECT_EQ (aux4.stackOf, 0);

    // A head whose members all left loses its fields.
    head->stackCollapsed = true;
    a1.setOutputId (1);
    a3.setOutputId (1);
    mixer->layoutStrips();
    EXPECT_FALSE (head->stackHead || head->stackCollapsed);
    EXPECT_EQ (head->stackOf, 0);
    EXPECT_EQ (a1.stackPosition, 0);

    // A member without a valid head leaves too: here the head's input moved off the bus.
    select ({ &a1, &a2 });
    auto* other = sum();
    ASSERT_NE (other, nullptr);
    // The members still send to the sum bus, but the head now listens to bus 1. One layout has to
    // undo both sides: the members lose their head, and the head then has no members.
    other->setInputId (sourceIdForBus (1));
    mixer->layoutStrips();
    EXPECT_EQ (a1.stackOf, 0);
    EXPECT_FALSE (other->stackHead);
}

TEST_F (MixerStacksTest, AOnlyMemberIsMarkedAlone)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    select ({ &a1, &a2 });
    ASSERT_NE (sum(), nullptr);
    // Audio 2 leaves, so Audio 1 is first and last at once and gets 4 rather than 1 or 3.
    a2.setOutputId (1);
    mixer->layoutStrips();
    EXPECT_EQ (a1.stackPosition, 4);
    EXPECT_EQ (a2.stackPosition, 0);
}

TEST_F (MixerStacksTest, CollapsingHidesTheMembersAndDeselectsThem)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    select ({ &a1, &a2 });
    auto* head = sum();
    ASSERT_NE (head, nullptr);

    int hookCalls = 0;
    selectionChangedHook() = [&hookCalls] { ++hookCalls; };
    a2.setSelected (true);
    // Selecting Audio 2 may call the hook too, so the count restarts here and covers the collapse
    // alone.
    hookCalls = 0;

    mixer->toggleStackCollapsed (head);
    EXPECT_TRUE (head->stackCollapsed);
    EXPECT_FALSE (a1.isVisible() || a2.isVisible());
    EXPECT_TRUE (head->isVisible());
    EXPECT_FALSE (a2.isSelected());
    EXPECT_FALSE (selectedStrips().contains (&a2));
    // Deselecting the hidden members is announced with a single call.
    EXPECT_EQ (hookCalls, 1);
    EXPECT_FALSE (mixer->visibleStrips().contains (&a1));

    mixer->toggleStackCollapsed (head);
    EXPECT_FALSE (head->stackCollapsed);
    EXPECT_TRUE (a1.isVisible() && a2.isVisible());

    // Not a head, or none: nothing.
    mixer->toggleStackCollapsed (&a1);
    mixer->toggleStackCollapsed (nullptr);
    EXPECT_FALSE (a1.stackCollapsed);
    // The lambda refers to the local hookCalls, so it must be taken out before the test returns.
    selectionChangedHook() = nullptr;
}

TEST_F (MixerStacksTest, ReleasingSendsMembersBackOrToTheMaster)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    a2.setOutputId (destinationIdForOutputPair (2));
    select ({ &a1, &a2 });
    auto* head = sum();
    ASSERT_NE (head, nullptr);
    // With 0 there is no remembered output, so Audio 1 falls back to output 1, while Audio 2
    // returns to the pair it had before.
    a1.stackPrevOut = 0;

    mixer->dissolveStack (head);
    EXPECT_EQ (a1.outputBox.getSelectedId(), 1);
    EXPECT_EQ (a2.outputBox.getSelectedId(), destinationIdForOutputPair (2));
    EXPECT_EQ (a1.stackOf, 0);
    EXPECT_EQ (a2.stackPrevOut, 0);
    EXPECT_TRUE (head->stackHead);   // the head's fields stay until the next layout
    mixer->layoutStrips();
    EXPECT_FALSE (head->stackHead);

    // Both calls accept null and do nothing.
    mixer->dissolveStack (nullptr);
    mixer->removeStackHead (nullptr);
}

TEST_F (MixerStacksTest, RemovingAHeadReleasesItsMembersAndDestroysIt)
{
    auto& a1 = strip (Type::audio, 1);
    auto& a2 = strip (Type::audio, 2);
    select ({ &a1, &a2 });
    auto* head = sum();
    ASSERT_NE (head, nullptr);
    const int count = mixer->strips.size();
    // The head is deleted by the removal, after which the raw pointer must not be used. The
    // SafePointer turns null at that moment and so proves the deletion.
    juce::Component::SafePointer<ChannelStrip> watch (head);

    mixer->removeStackHead (head);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (mixer->strips.size(), count - 1);
    EXPECT_EQ (a1.stackOf, 0);
    EXPECT_EQ (a1.outputBox.getSelectedId(), 1);
    // The head was the one selected strip, so its removal must also leave no pointer to it in the
    // selection.
    EXPECT_TRUE (selectedStrips().isEmpty());
}

} // namespace
} // namespace ondrel::test
