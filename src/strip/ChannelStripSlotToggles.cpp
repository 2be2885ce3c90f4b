/*
 * Changes the bypass and mute states of slots and carries sends from one strip to another. Toggles
 * made by painting or for all slots go through setSlotToggle, which ignores empty slots and slots
 * already in the wanted state, so it can be called repeatedly for the same row. A paint gesture
 * runs begin, continue and end over the state shared in slotTogglePaint(). A send drag keeps its
 * source in sendDragState() from beginSendDrag to dropSends, which hands the rows to
 * copySendsBetweenStrips.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "strip/StripDragStates.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "strip/StripSlotOperations.h"
#include "ui/Announce.h"

namespace ondrel
{

// Operations over several insert or send slots: linked bypass, the mute and bypass of one
// or all slots, Ctrl-drag painting of those states, the Shift-click slot selection and the
// send drag between strips.

namespace
{
constexpr int rowPitch = 22;

bool isFilled (const juce::ComboBox& box)
{
    return box.getSelectedId() > ChannelStrip::emptySlotId;
}

/** Whether the slot holds something to toggle: an effect (inserts) or a destination (sends). */
bool slotInUse (ChannelStrip& strip, bool sends, int slot)
{
    return isFilled (sends ? (juce::ComboBox&) strip.sendBoxes[(size_t) slot]
                           : (juce::ComboBox&) strip.insertBoxes[(size_t) slot]);
}

/** The slot's state: bypassed (inserts) or muted (sends). */
bool slotState (ChannelStrip& strip, bool sends, int slot)
{
    return sends ? strip.sendKnobs[(size_t) slot].isMuted() : strip.bypassButtons[(size_t) slot].getToggleState();
}

/** The row (0..3) of a y in the insert or send rows' content. */
int rowAt (int y) noexcept
{
    // A y of 50 gives row 2 (50 / 22), and a y of 200 gives 9, which is limited to 3; positions
    // above the content count as row 0.
    return juce::jlimit (0, 3, y < 0 ? 0 : y / rowPitch);
}

bool copyHeld (const juce::MouseEvent& e)
{
    const auto now = currentModifiers();
    return e.mods.isCtrlDown() || e.mods.isAltDown() || now.isCtrlDown() || now.isAltDown();
}

/** Row `toRow` of `to` takes the send of row `fromRow` of `from`: its destination when the
    row's chooser offers it (with level, position and mute), else None. True when it took
    a destination. */
bool takeSend (ChannelStrip& to, int toRow, ChannelStrip& from, int fromRow)
{
    const auto t = (size_t) toRow;
    const auto f = (size_t) fromRow;
    // All source values are read before the receiving box changes, because its synchronous
    // notification runs callbacks that may alter controls.
    const int id = from.sendBoxes[f].getSelectedId();
    const float level = from.sendKnobs[f].getValue();
    const bool pre = from.prePostButtons[f].getToggleState();
    const bool muted = from.sendKnobs[f].isMuted();
    auto& box = to.sendBoxes[t];

    // The receiving row's chooser decides: an id it does not list is treated like an empty source
    // row.
    if (id <= ChannelStrip::emptySlotId || box.indexOfItemId (id) < 0)
    {
        box.setSelectedId (ChannelStrip::emptySlotId, juce::sendNotificationSync);
        return false;
    }

    // The box goes first and the level, position and mute after it, so these end up as copied
    // whatever the notification's listeners did to the row.
    box.setSelectedId (id, juce::sendNotificationSync);
    auto& knob = to.sendKnobs[t];
    knob.setValue (level);
    to.prePostButtons[t].setToggleState (pre, juce::dontSendNotification);

    if (knob.isMuted() != muted)
    {
        knob.setMuted (muted);
        knob.repaint();
    }

    to.sendMuteButtons[t].setToggleState (muted, juce::dontSendNotification);
    return true;
}
} // namespace

//==============================================================================
void ChannelStrip::setInsertBypassLinked (int slot, bool bypassed)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    const auto s = (size_t) slot;
    // This strip's button is set even when the slot is empty; the link to other strips needs an
    // effect to compare.
    bypassButtons[s].setToggleState (bypassed, juce::dontSendNotification);
    const int id = insertBoxes[s].getSelectedId();

    if (id <= emptySlotId)
        return;

    // Only targets with the same effect id in the same slot follow; a target holding another
    // effect there keeps its own bypass.
    for (auto* target : editTargetStrips (*this))
        if (target->insertBoxes[s].getSelectedId() == id)
            target->bypassButtons[s].setToggleState (bypassed, juce::dontSendNotification);
}

void ChannelStrip::setSlotToggle (bool sends, int slot, bool state)
{
    if (! ChannelStrip::isInsertSlot (slot) || ! slotInUse (*this, sends, slot) || slotState (*this, sends, slot) == state)
        return;

    if (! sends)
    {
        setInsertBypassLinked (slot, state);
        return;
    }

    const auto k = (size_t) slot;
    // The check at the top has established that the present state differs from the wanted one, so
    // flipping it is the same as setting it.
    toggleSendMuteOfTargets (slot);
    // The call above changes the knobs only, so this strip's button is brought into line here.
    sendMuteButtons[k].setToggleState (sendKnobs[k].isMuted(), juce::dontSendNotification);
}

void ChannelStrip::setAllSlotToggles (bool sends, bool state)
{
    // Going through setSlotToggle passes over empty slots and lets the edit targets follow, as
    // with a single toggle.
    for (int k = 0; k < numInsertSlots; ++k)
        setSlotToggle (sends, k, state);

    if (sends)
        announce (translate (state ? "All sends muted" : "All sends unmuted"));
    else
        announce (translate (state ? "All inserts bypassed" : "All inserts active"));
}

//==============================================================================
void ChannelStrip::beginSlotTogglePaint (bool sends, int slot, const juce::MouseEvent& e)
{
    if (! ChannelStrip::isInsertSlot (slot) || ! slotInUse (*this, sends, slot))
        return;

    auto& paint = slotTogglePaint();
    const bool current = slotState (*this, sends, slot);

    // The first press of a double click has already toggled the slot, so its present state is the
    // one to spread: an active insert is bypassed by the first press, and the second bypasses the
    // rest.
    if (e.getNumberOfClicks() > 1)
    {
        paint.reset();
        setAllSlotToggles (sends, current);
        return;
    }

    paint.reset();
    paint.active = true;
    paint.sends = sends;
    // The gesture paints one fixed state, the opposite of the first slot's, instead of flipping
    // each slot it meets.
    paint.targetState = ! current;
    paint.sourceStrip = this;
    paint.currentStrip = this;
    paint.firstRow = slot;
    paint.currentRow = slot;
    paint.lastScreenX = e.getScreenX();
    paint.touched[(size_t) slot] = true;
    paint.before[(size_t) slot] = current;
    setSlotToggle (sends, slot, paint.targetState);

    if (sends)
        announce (translate (paint.targetState ? "Send {1} muted" : "Send {1} unmuted", juce::String (slot + 1)));
    else
        announce (translate (paint.targetState ? "Insert {1} bypassed" : "Insert {1} active", juce::String (slot + 1)));
}

void ChannelStrip::continueSlotTogglePaint (const juce::MouseEvent& e)
{
    auto& paint = slotTogglePaint();

    // Only the strip on which the paint began carries it on, even while the pointer is over
    // another strip.
    if (! paint.active || paint.sourceStrip.getComponent() != this)
        return;

    const bool sends = paint.sends;
    auto& content = sends ? sendContent : insertContent;
    const int row = rowAt (content.getLocalPoint (e.eventComponent, e.getPosition()).y);

    if (row != paint.currentRow)
    {
        // The painted range runs from the first row to the pointer's row: starting at row 0 and
        // moving to row 2 paints rows 0 to 2, and going back to row 1 restores row 2.
        const int low = juce::jmin (paint.firstRow, row);
        const int high = juce::jmax (paint.firstRow, row);

        for (int i = 0; i < numInsertSlots; ++i)
        {
            const auto k = (size_t) i;

            if (i >= low && i <= high)
            {
                if (! paint.touched[k])
                {
                    // The earlier state is saved only when the row enters the range; saving it on
                    // each pass would replace it with the painted state.
                    paint.touched[k] = true;
                    paint.before[k] = slotState (*this, sends, i);
                }

                setSlotToggle (sends, i, paint.targetState);
            }
            else if (paint.touched[k])
            {
                // Once restored, the row counts as untouched, so its state is saved afresh if the
                // pointer returns.
                setSlotToggle (sends, i, paint.before[k]);
                paint.touched[k] = false;
            }
        }

        paint.currentRow = row;
    }

    // The strips the pointer crossed since the last report take the state as well.
    const int previousX = paint.lastScreenX;
    const int x = e.getScreenX();
    paint.lastScreenX = x;
    // The whole span since the last event is tested, not just the present x, so a fast drag does
    // not jump over narrow strips.
    const int spanLow = juce::jmin (previousX, x);
    const int spanHigh = juce::jmax (previousX, x);
    const auto screen = e.getScreenPosition();
    const bool state = paint.targetState;
    const int startRow = paint.firstRow;

    for (auto* other : siblingStrips (*this))
    {
        // A visible sibling of the strip being dragged on is a showing one.
        if (other == this || ! other->isVisible())
            continue;

        const auto bounds = other->getScreenBounds();

        // A strip covering x 100 to 179 is hit by a move from 90 to 200, although neither end lies
        // on it.
        if (spanLow >= bounds.getRight() || spanHigh < bounds.getX())
            continue;

        auto& viewport = sends ? other->sendViewport : other->insertViewport;
        int r = startRow;

        // Over the other strip's rows the pointer chooses the row; elsewhere the row the paint
        // began on is used.
        if (viewport.getScreenBounds().contains (screen))
            r = rowAt ((sends ? other->sendContent : other->insertContent).getLocalPoint (nullptr, screen).y);

        // The toggle on another strip may have effects that end this one, so the loop goes on only
        // while this strip still exists.
        juce::Component::SafePointer<ChannelStrip> self (this);
        other->setSlotToggle (sends, r, state);

        if (self == nullptr)
            return;
    }
}

void ChannelStrip::endSlotTogglePaint()
{
    slotTogglePaint().reset();
}

//==============================================================================
void ChannelStrip::toggleSlotSelection (bool sends, int slot)
{
    if (! ChannelStrip::isInsertSlot (slot))
        return;

    auto& mine = sends ? sendSlotSelected : insertSlotSelected;
    auto& others = sends ? insertSlotSelected : sendSlotSelected;
    // Selecting a slot of one kind drops the selection of the other, so this toggle never leaves
    // inserts and sends selected together.
    others.fill (false);
    auto& flag = mine[(size_t) slot];
    flag = ! flag;
    refreshSlotSelection();
    if (sends)
        announce (translate (flag ? "Send {1} selected" : "Send {1} not selected", juce::String (slot + 1)));
    else
        announce (translate (flag ? "Insert {1} selected" : "Insert {1} not selected", juce::String (slot + 1)));
}

void ChannelStrip::clearSlotSelection()
{
    insertSlotSelected.fill (false);
    sendSlotSelected.fill (false);
    refreshSlotSelection();
}

void ChannelStrip::refreshSlotSelection()
{
    auto refresh = [] (juce::Component& box, bool flag)
    {
        auto& props = box.getProperties();

        // The property on the box is compared first, so only boxes whose selection really changed
        // are repainted.
        if ((bool) props.getWithDefault ("slotSel", false) != flag)
        {
            props.set ("slotSel", flag);
            box.repaint();
        }
    };

    for (size_t k = 0; k < (size_t) numInsertSlots; ++k)
        refresh (insertBoxes[k], insertSlotSelected[k]);

    for (size_t k = 0; k < (size_t) numSendSlots; ++k)
        refresh (sendBoxes[k], sendSlotSelected[k]);
}

//==============================================================================
void ChannelStrip::beginSendDrag (int send, const juce::MouseEvent&)
{
    if (! ChannelStrip::isInsertSlot (send) || ! isFilled (sendBoxes[(size_t) send]))
        return;

    // Starting on a send outside the selection clears it, so that send travels alone; starting on
    // a selected one keeps the group together.
    if (! sendSlotSelected[(size_t) send])
        clearSlotSelection();

    auto& drag = sendDragState();
    drag.sourceStrip = this;
    drag.send = send;
}

void ChannelStrip::dropSends (const juce::MouseEvent& e)
{
    auto& drag = sendDragState();
    auto* source = drag.sourceStrip.getComponent();
    const int dragged = drag.send;
    // The shared state is reset as soon as the needed values are copied out, so each way out of
    // this method leaves no drag behind.
    drag.reset();

    if (source != this || dragged < 0)
        return;

    ChannelStrip* target = nullptr;
    int row = 0;
    const auto position = e.getPosition();

    for (auto* other : siblingStrips (*this))
    {
        if (other == this)
            continue;

        // The hit test uses the viewport, the visible part of the rows, while the row comes from
        // the content, so a scrolled list still gives the right one.
        const auto p = other->sendViewport.getLocalPoint (e.eventComponent, position);

        if (p.x >= 0 && p.y >= 0 && p.x < other->sendViewport.getWidth() && p.y < other->sendViewport.getHeight())
        {
            target = other;
            row = rowAt (other->sendContent.getLocalPoint (e.eventComponent, position).y);
            break;
        }
    }

    std::vector<int> sends;

    // Collected from the top row down, so the sends land in row order whatever order they were
    // selected in.
    if (sendSlotSelected[(size_t) dragged])
        for (int k = 0; k < numSendSlots; ++k)
            if (sendSlotSelected[(size_t) k] && isFilled (sendBoxes[(size_t) k]))
                sends.push_back (k);

    if (sends.empty())
        sends.push_back (dragged);

    if (target == nullptr)
    {
        clearSlotSelection();
        return;
    }

    const bool copy = copyHeld (e);
    // Copying triggers synchronous box notifications, so the target is looked up again before it
    // is repainted.
    juce::Component::SafePointer<ChannelStrip> safeTarget (target);
    const int count = copySendsBetweenStrips (*this, *target, row, sends, copy);
    clearSlotSelection();
    repaint();

    if (auto* t = safeTarget.getComponent())
        t->repaint();

    if (count > 0)
        announce (translate (copy ? "{1} sends copied" : "{1} sends moved", juce::String (count)));
}

//==============================================================================
int copySendsBetweenStrips (ChannelStrip& source, ChannelStrip& target, int firstRow,
                            const std::vector<int>& sends, bool copy)
{
    constexpr int last = ChannelStrip::numSendSlots - 1;
    int count = 0;
    std::vector<int> landed;

    for (size_t k = 0; k < sends.size(); ++k)
    {
        // Sends land on consecutive rows: with firstRow 2 and sends 0, 1 and 3, the first two go
        // to rows 2 and 3, and the third would need row 4 and ends the loop.
        const int a = firstRow + (int) k;
        const int s = sends[k];

        if (a > last)
            break;

        if (a < 0 || ! juce::isPositiveAndBelow (s, ChannelStrip::numSendSlots))
            continue;

        // The target's sends from row a down make room; the last one is pushed off.
        for (int j = last - 1; j >= a; --j)
            takeSend (target, j + 1, target, j);

        // The shift ran from the bottom up so that no row was overwritten before it was read: for
        // a = 1, row 2 went to 3, then row 1 to 2. A destination that row a does not offer leaves
        // it at None and is not counted.
        if (takeSend (target, a, source, s))
        {
            ++count;
            landed.push_back (s);
        }
    }

    // A move takes from the source only what arrived.
    if (! copy && &source != &target)
        for (const int s : landed)
            source.sendBoxes[(size_t) s].setSelectedId (ChannelStrip::emptySlotId, juce::sendNotificationSync);

    // Counts only the sends that found a destination, so with 0 dropSends announces nothing.
    return count;
}

} // namespace ondrel
