/*
 * Checks the row gestures on a strip's inserts and sends: linked bypass and mute, toggle painting,
 * slot selection, and dragging sends between strips. The tests call the strip's handlers directly
 * with made-up mouse events and often read whole rows back as vectors, so a change in a
 * neighbouring slot shows too. Painting and send drags keep their progress in shared state outside
 * the strips, slotTogglePaint() and sendDragState(), so a begin call has to come before continue,
 * drop or end. In the send lists here, id 1 means no destination.
 */
#include "InsertTestSupport.h"

#include "MessageLoop.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/StripDragStates.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "strip/StripSlotOperations.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
using Type = ChannelStrip::ChannelType;

/** Inserts and sends on strips with the routing defaults and a modifier provider. */
struct Slots : InsertRig
{
    Slots()
    {
        resetRoutingDefaults();
        setModifierProvider ([this] { return mods; });
    }

    ~Slots()
    {
        // Strips go first, while the modifier provider still works; the provider captures this, so
        // it has to be cleared before the rig is gone.
        area.strips.clear();
        sendDragState().reset();
        setModifierProvider (nullptr);
        resetRoutingDefaults();
    }

    static void setSends (ChannelStrip& s, std::array<int, 4> ids)
    {
        // Takes combo box ids, one for each send row; resized() follows so the layout is current
        // before events hit rows by position.
        rebuildSendBoxes (s, &ids, false);
        s.resized();
    }

    static std::vector<int> sends (ChannelStrip& s)
    {
        std::vector<int> v;
        for (auto& box : s.sendBoxes)
            v.push_back (box.getSelectedId());
        return v;
    }

    static std::vector<bool> bypassed (ChannelStrip& s)
    {
        std::vector<bool> v;
        for (auto& b : s.bypassButtons)
            v.push_back (b.getToggleState());
        return v;
    }

    static std::vector<bool> muted (ChannelStrip& s)
    {
        std::vector<bool> v;
        for (auto& k : s.sendKnobs)
            v.push_back (k.isMuted());
        return v;
    }

    /** An event at the middle of row `row` of the strip's insert or send rows. */
    static juce::MouseEvent atRow (ChannelStrip& s, bool sendRows, int row, float dx = 10.0f, int clicks = 1,
                                   juce::ModifierKeys mods = ctrlLeft)
    {
        // Rows are 22 px high, so row 2 gives y = 2 * 22 + 11 = 55. dx counts from the left of the
        // content component and may reach past the strip. mods is the parameter here, not the
        // rig's member, which a static method cannot see.
        return mouseAt (sendRows ? s.sendContent : s.insertContent, { dx, (float) row * 22.0f + 11.0f }, mods, clicks);
    }

    /** A plain release over a row. */
    static juce::MouseEvent releaseAt (ChannelStrip& s, int row) { return atRow (s, true, row, 10.0f, 1, left); }

    juce::ModifierKeys mods;
};

//==============================================================================
TEST (SlotToggles, LinkedBypassReachesTargetsHoldingTheSameEffect)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    auto& c = rig.area.add (Type::audio, 3);
    auto& lone = rig.area.add (Type::audio, 4);
    for (auto* s : { &a, &b, &c })
        s->groupNumber = 1;
    // a, b and lone hold effect 4 and c holds 3, so b alone matches a on both the group and the
    // effect.
    for (auto* s : { &a, &b, &lone })
        InsertRig::choose (*s, 0, 4);
    InsertRig::choose (c, 0, 3);

    a.setInsertBypassLinked (0, true);
    EXPECT_EQ (Slots::bypassed (b), (std::vector<bool> { true, false, false, false }));
    EXPECT_FALSE (c.bypassButtons[0].getToggleState());
    EXPECT_FALSE (lone.bypassButtons[0].getToggleState());

    // An empty slot's switch is set here only; slot numbers outside 0..3 do nothing.
    a.setInsertBypassLinked (1, true);
    EXPECT_FALSE (b.bypassButtons[1].getToggleState());
    a.setInsertBypassLinked (4, true);
    a.setInsertBypassLinked (-1, true);

    // setSlotToggle leaves an empty slot alone.
    a.setSlotToggle (false, 2, true);
    EXPECT_FALSE (a.bypassButtons[2].getToggleState());
}

TEST (SlotToggles, SendMutesSpreadAndAltMutesEverySendWithADestination)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    a.setSelected (true);
    b.setSelected (true);
    Slots::setSends (a, { 2, 3, 4, 1 });

    // Ctrl-click on a send knob mutes that send here and on the targets, and back.
    a.sendKnobs[1].onCtrlClick();
    EXPECT_TRUE (a.sendKnobs[1].isMuted());
    EXPECT_TRUE (b.sendKnobs[1].isMuted());
    a.sendKnobs[1].onCtrlClick();
    EXPECT_FALSE (b.sendKnobs[1].isMuted());

    rig.mods = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    a.onSendMuteClicked (0);
    rig.mods = {};
    // Send 3 has id 1, no destination, so Alt passes over it.
    EXPECT_EQ (Slots::muted (a), (std::vector<bool> { true, true, true, false }));
    for (size_t k = 0; k < 3; ++k)
        EXPECT_TRUE (a.sendMuteButtons[k].getToggleState());

    // A send without destination is never toggled.
    a.setSlotToggle (true, 3, true);
    EXPECT_FALSE (a.sendKnobs[3].isMuted());
}

TEST (SlotToggles, PaintingFollowsThePointerAndRestoresWhatItLeaves)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    // Slot 2 stays empty on a, so the test can see painting leave it alone.
    for (int slot : { 0, 1, 3 })
        InsertRig::choose (a, slot, 4);
    InsertRig::choose (b, 1, 4);
    a.resized();
    b.resized();

    a.beginSlotTogglePaint (false, 1, Slots::atRow (a, false, 1));
    EXPECT_EQ (Slots::bypassed (a), (std::vector<bool> { false, true, false, false }));
    a.continueSlotTogglePaint (Slots::atRow (a, false, 3));
    EXPECT_EQ (Slots::bypassed (a), (std::vector<bool> { false, true, false, true }));   // slot 2 is empty
    // Moving back from row 3 to row 2 gives slot 3 its earlier state back, while the starting slot
    // 1 keeps the painted one.
    a.continueSlotTogglePaint (Slots::atRow (a, false, 2));
    EXPECT_EQ (Slots::bypassed (a), (std::vector<bool> { false, true, false, false }));

    // Across to the next strip: the row under the pointer there.
    EXPECT_FALSE (b.bypassButtons[1].getToggleState());
    // x = 150 lies beyond a's right edge and lands on b, at the same row height, where slot 1
    // holds an effect.
    a.continueSlotTogglePaint (Slots::atRow (a, false, 1, 150.0f));
    EXPECT_TRUE (b.bypassButtons[1].getToggleState());

    a.endSlotTogglePaint();
    EXPECT_FALSE (slotTogglePaint().active);
    // With the gesture ended, a move over row 0 is ignored though that slot holds an effect.
    a.continueSlotTogglePaint (Slots::atRow (a, false, 0));
    EXPECT_FALSE (a.bypassButtons[0].getToggleState());

    // A press on an empty slot paints nothing.
    a.beginSlotTogglePaint (false, 2, Slots::atRow (a, false, 2));
    EXPECT_FALSE (slotTogglePaint().active);
}

TEST (SlotToggles, ACtrlDoubleClickSetsEverySlotOfItsKind)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    Slots::setSends (a, { 2, 1, 4, 5 });
    a.resized();
    Announcements said;
    ScopedScreenReader reader (true);

    a.beginSlotTogglePaint (true, 0, Slots::atRow (a, true, 0));          // the first click mutes send 1
    a.endSlotTogglePaint();
    // Row 0 is already muted by the first click. The click count of 2 spreads that state rather
    // than flipping it back; the send at index 1 has no destination and stays unmuted.
    a.beginSlotTogglePaint (true, 0, Slots::atRow (a, true, 0, 10.0f, 2)); // the second: all take that
    EXPECT_FALSE (slotTogglePaint().active);
    EXPECT_EQ (Slots::muted (a), (std::vector<bool> { true, false, true, true }));
    EXPECT_EQ (said.texts, (juce::StringArray { "Send 1 muted", "All sends muted" }));
}

TEST (SlotToggles, SelectionHoldsOneKindAndMarksTheChoosers)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    Announcements said;
    ScopedScreenReader reader (true);

    a.toggleSlotSelection (false, 0);
    a.toggleSlotSelection (false, 2);
    // Selecting a send drops both selected inserts. That drop is silent: the announcements checked
    // below name the slots toggled and nothing else.
    a.toggleSlotSelection (true, 1);
    EXPECT_EQ (a.insertSlotSelected, (std::array<bool, 4> {}));
    EXPECT_EQ (a.sendSlotSelected, (std::array<bool, 4> { false, true, false, false }));
    // The slotSel property on the chooser mirrors the selection arrays, so both have to change
    // together.
    EXPECT_FALSE ((bool) a.insertBoxes[2].getProperties()["slotSel"]);
    EXPECT_TRUE ((bool) a.sendBoxes[1].getProperties()["slotSel"]);
    a.toggleSlotSelection (true, 1);
    EXPECT_EQ (said.texts, (juce::StringArray { "Insert 1 selected", "Insert 3 selected", "Send 2 selected", "Send 2 not selected" }));

    a.toggleSlotSelection (true, 3);
    a.clearSlotSelection();
    EXPECT_FALSE ((bool) a.sendBoxes[3].getProperties()["slotSel"]);
    a.toggleSlotSelection (true, 7);
    EXPECT_EQ (a.sendSlotSelected, (std::array<bool, 4> {}));
}

TEST (SlotToggles, DroppedSendsAreInsertedAtTheDropRow)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& b = rig.area.add (Type::audio, 2);
    Slots::setSends (a, { 2, 3, 5, 1 });
    Slots::setSends (b, { 3, 4, 5, 1 });
    a.sendKnobs[2].setValue (-6.0f);
    a.prePostButtons[2].setToggleState (true, juce::dontSendNotification);
    a.sendKnobs[2].setMuted (true);
    b.sendKnobs[1].setValue (-3.0f);
    Announcements said;
    ScopedScreenReader reader (true);

    a.toggleSlotSelection (true, 0);
    a.toggleSlotSelection (true, 2);
    // The drag starts on a selected row, so both selected sends travel: ids 2 and 5.
    a.beginSendDrag (0, Slots::releaseAt (a, 0));
    a.dropSends (Slots::releaseAt (b, 1));

    // B's send 1 is A's send 0, its send 2 A's send 2, its old send 1 moved to 3, its old send 2 is gone.
    EXPECT_EQ (Slots::sends (b), (std::vector<int> { 3, 2, 5, 4 }));
    EXPECT_FLOAT_EQ (b.sendKnobs[2].getValue(), -6.0f);
    EXPECT_TRUE (b.prePostButtons[2].getToggleState());
    EXPECT_TRUE (b.sendKnobs[2].isMuted());
    EXPECT_FLOAT_EQ (b.sendKnobs[3].getValue(), -3.0f);
    // Moved sends leave id 1 behind in place; the send between them (id 3) does not shift up.
    EXPECT_EQ (Slots::sends (a), (std::vector<int> { 1, 3, 1, 1 }));
    EXPECT_EQ (a.sendSlotSelected, (std::array<bool, 4> {}));
    EXPECT_EQ (said.texts.strings.getLast(), "2 sends moved");
    // A negative send index marks that no drag is running.
    EXPECT_LT (sendDragState().send, 0);

    // With Ctrl held the source keeps its sends.
    a.beginSendDrag (1, Slots::releaseAt (a, 1));
    rig.mods = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // Ctrl is raised after beginSendDrag, so what is held at the drop decides between move and
    // copy. The selection is empty by now, so the send at index 1 goes alone: id 3 enters at row
    // 0, {3, 2, 5, 4} shifts down and the old last id 4 falls off the end.
    a.dropSends (Slots::releaseAt (b, 0));
    rig.mods = {};
    EXPECT_EQ (Slots::sends (b), (std::vector<int> { 3, 3, 2, 5 }));
    EXPECT_EQ (Slots::sends (a), (std::vector<int> { 1, 3, 1, 1 }));
    EXPECT_EQ (said.texts.strings.getLast(), "1 sends copied");
}

TEST (SlotToggles, ASendTheTargetDoesNotOfferStaysOnTheSource)
{
    Slots rig;
    auto& a = rig.area.add (Type::audio, 1);
    auto& master = rig.area.add (Type::master, 1);
    Slots::setSends (a, { 2, 11, 1, 1 });
    Slots::setSends (master, { 1, 1, 1, 1 });

    // A Master offers no bus: that send arrives as None and is not taken from the source.
    EXPECT_EQ (copySendsBetweenStrips (a, master, 0, { 0, 1 }, false), 1);
    // The refused send still takes up row 0, so id 11 lands in row 1, and the call counts one
    // send.
    EXPECT_EQ (Slots::sends (master), (std::vector<int> { 1, 11, 1, 1 }));
    // Row 0 keeps id 2 because it was not delivered; row 1 was moved and now reads 1.
    EXPECT_EQ (Slots::sends (a), (std::vector<int> { 2, 1, 1, 1 }));

    // A drop outside any other strip only clears the selection; a drop after the source
    // strip went does nothing.
    a.toggleSlotSelection (true, 0);
    a.beginSendDrag (0, Slots::releaseAt (a, 0));
    a.dropSends (Slots::releaseAt (a, 0));
    EXPECT_EQ (a.sendSlotSelected, (std::array<bool, 4> {}));
    EXPECT_EQ (Slots::sends (a), (std::vector<int> { 2, 1, 1, 1 }));

    a.beginSendDrag (0, Slots::atRow (a, true, 0));
    EXPECT_EQ (sendDragState().sourceStrip.getComponent(), &a);
    // Erasing the entry deletes the strip, and the drag state's pointer turns null by itself, so a
    // later step can test it before use.
    rig.area.strips.erase (rig.area.strips.begin());
    EXPECT_EQ (sendDragState().sourceStrip.getComponent(), nullptr);
}

} // namespace
} // namespace ondrel::test
