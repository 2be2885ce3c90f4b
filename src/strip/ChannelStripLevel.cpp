/*
 * Passes changes of level, gain, pan, toggles and filters on to the strips edited together with
 * this one, as given by editTargetStrips(). Faders, gain and pan move by a difference, while
 * toggles and filter knobs take over the state or value. A change must not come back from its
 * targets, so it is either set without notification or marked by faderFanOutGuard or the knob's
 * userGesture. The filter part also decides how long the frequency labels show, from hover, mouse,
 * focus and a hold time that a timer watches.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "strip/state/ValueScales.h"

namespace ondrel
{

namespace
{
constexpr int panLearnBaseId = 10;

bool isAhead (std::uint32_t until, std::uint32_t now) noexcept
{
    // The signed difference survives the wrap of the 32-bit counter: until = 5 and now =
    // 0xFFFFFFFE differ by 7, so the time is still ahead. Zero stands for no time set.
    return until != 0 && (std::int32_t) (until - now) > 0;
}
} // namespace

//==============================================================================
void ChannelStrip::onFaderValueChange()
{
    const auto now = fader.getValue();
    const auto delta = now - lastFaderValue;
    // Recorded before the guard is tested, so a guarded change does not turn up again in the next
    // delta.
    lastFaderValue = now;

    if (faderFanOutGuard)
        return;

    // Each target moves by the same change, so grouped faders keep their offsets until
    // one of them reaches a limit.
    for (auto* target : editTargetStrips (*this))
    {
        // Moving this fader from -10 to -7 takes a target from 4 to 6, not 7. Moving back to -10
        // then puts the target at 3, so the offset has shrunk from 14 to 13.
        const auto v = juce::jlimit (-60.0, 6.0, target->fader.getValue() + delta);
        target->fader.setValue (v, juce::dontSendNotification);
        // The silent setValue() does not run the target's own handler, so its record is updated
        // here; otherwise the target's next move would pass this change on a second time.
        target->lastFaderValue = v;
    }
}

void ChannelStrip::resetFadersToZero()
{
    auto strips = editTargetStrips (*this);
    strips.add (this);

    for (auto* s : strips)
    {
        s->faderFanOutGuard = true;
        // Has to be synchronous: the handler must run while the guard is up, where it records the
        // value and spreads nothing. A later message would find the guard down and shift the other
        // faders.
        s->fader.setValue (0.0, juce::sendNotificationSync);
        s->faderFanOutGuard = false;
    }
}

ChannelStrip::RoundToggle& ChannelStrip::sameToggleOf (ChannelStrip& other, const RoundToggle& mine)
{
    // Toggles are told apart by address, so `mine` must belong to this strip. Anything that is
    // neither solo nor safe counts as mute.
    if (&mine == &soloToggle)
        return other.soloToggle;

    if (&mine == &safeToggle)
        return other.safeToggle;

    return other.muteToggle;
}

void ChannelStrip::copyToggleToTargets (RoundToggle& toggle)
{
    const auto state = toggle.getToggleState();

    for (auto* target : editTargetStrips (*this))
        sameToggleOf (*target, toggle).setToggleState (state, juce::dontSendNotification);
}

void ChannelStrip::paintToggleAcross (RoundToggle& toggle, const juce::MouseEvent& e, bool state)
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto screenX = e.getScreenPosition().x;

    for (auto* child : parent->getChildren())
    {
        auto* other = dynamic_cast<ChannelStrip*> (child);

        // The strips share this strip's parent, which shows while this strip is dragged on:
        // a visible sibling is a showing one.
        if (other == nullptr || other == this || ! other->isVisible())
            continue;

        const auto bounds = other->getScreenBounds();

        // Only the horizontal position counts, so the drag may wander up or down. The right edge
        // is excluded, which gives a border between adjoining strips to just one of them.
        if (screenX < bounds.getX() || screenX >= bounds.getRight())
            continue;

        auto& same = sameToggleOf (*other, toggle);

        // Its own click runs, so the visited strip's edit targets follow as well.
        if (same.getToggleState() != state)
        {
            // Set before onClick() runs, because the handler may read the new state. The
            // comparison above makes repeated drag events over the same strip do nothing.
            same.setToggleState (state, juce::dontSendNotification);

            if (same.onClick)
                same.onClick();
        }
    }
}

void ChannelStrip::onPhaseClicked()
{
    const auto state = phaseButton.getToggleState();

    for (auto* target : editTargetStrips (*this))
        if (hasInputTrim (*target))
            target->phaseButton.setToggleState (state, juce::dontSendNotification);
}

void ChannelStrip::nudgeGainOfTargets (float delta)
{
    for (auto* target : editTargetStrips (*this))
    {
        // Targets without an input trim are passed over, here as in the reset and phase methods.
        if (hasInputTrim (*target))
        {
            target->gainKnob.setValue (target->gainKnob.getValue() + delta);
            target->repaint();
        }
    }
}

void ChannelStrip::resetGainOfTargets()
{
    for (auto* target : editTargetStrips (*this))
    {
        if (hasInputTrim (*target))
        {
            target->gainKnob.setValue (target->gainKnob.getDefault());
            target->repaint();
        }
    }
}

//==============================================================================
void ChannelStrip::nudgePanOfTargets (float delta)
{
    for (auto* target : editTargetStrips (*this))
        target->panKnob.setPan (target->panKnob.getPan() + delta);
}

void ChannelStrip::nudgeWidthOfTargets (float delta)
{
    for (auto* target : editTargetStrips (*this))
        target->panKnob.setWidth (target->panKnob.getStereoWidth() + delta);
}

void ChannelStrip::centrePanOfTargets (bool widthToo)
{
    for (auto* target : editTargetStrips (*this))
    {
        target->panKnob.setPan (0.0f);

        // The width goes back to 100 only in stereoPan mode; in other modes the stored width is
        // left alone.
        if (widthToo && target->panKnob.getMode() == PanKnob::stereoPan)
            target->panKnob.setWidth (100.0f);
    }
}

void ChannelStrip::addPanLearnItems (juce::PopupMenu& menu)
{
    if (auto& build = stripLearnHooks().buildLearnMenu)
        build (menu, learnTargetId (*this, "pan"), panLearnBaseId);
}

void ChannelStrip::onPanMenuResult (int itemId)
{
    // Target id and base id must be the same as in addPanLearnItems(), or the chosen item would be
    // matched against the wrong range.
    if (auto& handle = stripLearnHooks().handleMenuResult)
        handle (learnTargetId (*this, "pan"), itemId, panLearnBaseId, {});
}

//==============================================================================
juce::String ChannelStrip::hpfLabelText (double hz)
{
    return hz <= hpfOffHz ? translate ("off") : formatFrequency (hz);
}

juce::String ChannelStrip::lpfLabelText (double hz)
{
    return hz >= lpfOffHz ? translate ("off") : formatFrequency (hz);
}

void ChannelStrip::setFilterLabel (int filter, double hz)
{
    auto& label = filter == 0 ? hpfLabel : lpfLabel;
    label.setText (filter == 0 ? hpfLabelText (hz) : lpfLabelText (hz), juce::dontSendNotification);
}

void ChannelStrip::onHpfKnobChange()
{
    filterChanged (0);
}

void ChannelStrip::onLpfKnobChange()
{
    filterChanged (1);
}

void ChannelStrip::filterChanged (int filter)
{
    auto& knob = filter == 0 ? hpfKnob : lpfKnob;
    const auto f = knob.getValue();

    // Only the user's own change spreads; each target runs this without the mark, so the
    // change goes out once.
    if (knob.userGesture)
        for (auto* target : editTargetStrips (*this))
            (filter == 0 ? target->hpfKnob : target->lpfKnob).setValue (f, juce::sendNotificationSync);

    setFilterLabel (filter, f);

    if (! filterLabelPin)
    {
        filterShowUntil[(size_t) filter] = stripClock().millisecondCounter() + (std::uint32_t) filterLabelHoldMs;
        // The extra 20 ms let the hold time run out before the timer fires. If it is extended
        // meanwhile, the callback keeps the timer going.
        filterLabelTimer.startTimer (filterLabelHoldMs + 20);
    }

    refreshFilterLabels();

    // The knob that is not moved is pushed along, so the two never cross.
    if (filter == 0 && f > lpfKnob.getValue())
    {
        // Raising the high-pass to 500 with the low-pass at 300 takes the low-pass to 500 too. The
        // push is silent, so that knob's label text has to be set by hand and its own hold time
        // does not start.
        lpfKnob.setValue (f, juce::dontSendNotification);
        setFilterLabel (1, lpfKnob.getValue());
    }
    else if (filter == 1 && f < hpfKnob.getValue())
    {
        hpfKnob.setValue (f, juce::dontSendNotification);
        setFilterLabel (0, hpfKnob.getValue());
    }
}

void ChannelStrip::setFilterHover (int filter, bool hovered)
{
    if (! juce::isPositiveAndBelow (filter, 2))
        return;

    filterHovered[(size_t) filter] = hovered;
    refreshFilterLabels();
}

void ChannelStrip::refreshFilterLabels()
{
    const auto now = stripClock().millisecondCounter();

    for (int k = 0; k < 2; ++k)
    {
        auto& knob = k == 0 ? hpfKnob : lpfKnob;
        auto& label = k == 0 ? hpfLabel : lpfLabel;
        // Any one of these is enough, so a label stays up after its hold time while the knob is
        // hovered, pressed or focused.
        const auto wanted = filterHovered[(size_t) k] || knob.isMouseButtonDown() || knob.hasKeyboardFocus (true)
                            || isAhead (filterShowUntil[(size_t) k], now);
        // A label that the layout left without size counts as hidden, so the record matches what
        // can be seen.
        const auto show = wanted && label.getWidth() > 0 && label.getHeight() > 0;

        if (show != filterLabelShown[(size_t) k])
        {
            filterLabelShown[(size_t) k] = show;
            label.setVisible (show);
            repaint (label.getBounds());
        }
    }
}

void ChannelStrip::FilterLabelTimer::timerCallback()
{
    // Read before the refresh: if both hold times are over at this moment, they were over for the
    // refresh as well, and the timer cannot stop with a label still held up by one.
    const auto now = stripClock().millisecondCounter();
    strip.refreshFilterLabels();

    if (! isAhead (strip.filterShowUntil[0], now) && ! isAhead (strip.filterShowUntil[1], now))
        stopTimer();
}

} // namespace ondrel
