/*
 * Turns changes of a strip's routing controls into edits of the strip and of its edit targets. The
 * input, output and send box handlers update what belongs to this strip at once and hand the
 * routing itself to postDeferred, while the MIDI boxes apply theirs directly. The Alt state is
 * read in the handler and carried along as a flag, because the key may be up again when deferred
 * work runs. Send level, mute and position go over the edit targets without deferral, and a choice
 * in the send menu comes back through onSendKnobMenuResult.
 */
#include "strip/ChannelStrip.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "strip/routing/RoutingCandidates.h"
#include "strip/routing/RoutingGraph.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/OndrelLookAndFeel.h"

#include <algorithm>

namespace ondrel
{

// What the routing controls do when the user changes them: the input and output boxes,
// the MIDI boxes of Instrument strips and the four send rows. Routing changes run one
// message-loop turn later; Alt held at the change spreads them over the strips to the
// right, each taking the next channel.

namespace
{
using Type = ChannelStrip::ChannelType;

bool altHeld()
{
    return currentModifiers().isAltDown();
}

/** Whether a strip of this type takes `id` as its main output: Group strips only the
    Master and hardware outputs, Master strips only hardware outputs, both also None. */
bool takesOutput (const ChannelStrip& strip, int id)
{
    const auto type = strip.getType();

    if (type != Type::group && type != Type::master)
        return true;

    int n = 0;
    // The number decoded into n is not used; the decision rests on the kind alone.
    const auto kind = decodeDestinationId (id, n);

    if (kind == DestinationKind::none)
        return true;

    if (kind == DestinationKind::outputChannel || kind == DestinationKind::outputPair)
        return true;

    return type == Type::group && kind == DestinationKind::master;
}

bool validSend (int send) noexcept
{
    return juce::isPositiveAndBelow (send, ChannelStrip::numSendSlots);
}
} // namespace

//==============================================================================
void ChannelStrip::onInputBoxChange()
{
    repaint();

    const int input = inputBox.getSelectedId();
    int number = 0;

    // appMono holds only while the main input is an application, so any other source clears both
    // the strip's flag and the engine's copy.
    if (appMono && decodeSourceId (input, number) != SourceKind::application)
    {
        appMono = false;
        engineChannel.appMono.store (false);
    }

    // A Sample Pads or Player extra goes when the main input becomes that source; the
    // application extras go with any change of the main input.
    for (auto& entry : extraAppHashes)
    {
        if (entry == EngineChannel::extraSourcePads)
        {
            if (input == RoutingId::samplePadsSource)
                entry = -1;
        }
        else if (entry == EngineChannel::extraSourcePlayer)
        {
            if (input == RoutingId::playerSource)
                entry = -1;
        }
        else
        {
            entry = -1;
        }
    }

    refreshInputExtras (*this);

    const bool spread = altHeld();
    postDeferred ([spread] (ChannelStrip& s)
    {
        applyRoutingToTargets (s, RoutingWhat::input, 0, spread);
        routingSignature (s);
    });
}

void ChannelStrip::onOutputBoxChange()
{
    repaint();
    const bool spread = altHeld();
    postDeferred ([spread] (ChannelStrip& s) { s.applyOutputToTargets (spread); });
}

void ChannelStrip::applyOutputToTargets (bool spread)
{
    auto targets = editTargetStrips (*this);

    if (! targets.isEmpty())
    {
        const int chosen = outputBox.getSelectedId();
        // Sorting by x makes the channel steps follow the strips from left to right, whatever
        // order the targets came in.
        std::stable_sort (targets.begin(), targets.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

        // Only the targets that take a channel count: a skipped one leaves it to the next.
        int step = 1;

        for (auto* target : targets)
        {
            int id = chosen;

            if (spread)
            {
                // A spread leaves every target at or left of this strip's x as it is.
                if (target->getX() <= getX())
                    continue;

                const auto shifted = shiftRoutingId (RoutingWhat::output, chosen, step);

                // A failed shift skips the target without using up the step.
                if (! shifted.ok)
                    continue;

                id = shifted.id;
            }

            // Step grows only after an accepted change: if the second of three targets refuses the
            // output, the first has used step 1 and the third gets step 2.
            if (! takesOutput (*target, id))
                continue;

            // Only a bus can lead back into the target, so the loop check is limited to that kind,
            // and a target that would form a loop keeps its output.
            int bus = 0;
            if (decodeDestinationId (id, bus) == DestinationKind::bus
                && routingLoopCheck (*target, RoutingWhat::output, 0, bus))
                continue;

            buildRoutingCandidates (*target, 0, id, false);
            target->repaint();
            ++step;
        }
    }

    // Runs even when there were no targets, because this strip's own box has changed.
    routingSignature (*this);
}

//==============================================================================
void ChannelStrip::onMidiChannelBoxChange()
{
    applyMidiInputToTargets (*this, false, altHeld());
}

void ChannelStrip::onMidiPortBoxChange()
{
    // Item ids start at 1, so id 1 maps to name 0. No selection (id 0) gives -1, which the range
    // check drops, and midiPortName keeps its earlier value.
    const int i = midiPortBox.getSelectedId() - 1;

    if (juce::isPositiveAndBelow (i, midiPortNames.size()))
    {
        midiPortName = midiPortNames[i];
        refreshMidiPortTip();
    }

    applyMidiInputToTargets (*this, true, altHeld());
}

//==============================================================================
void ChannelStrip::onSendBoxChange (int send)
{
    if (! validSend (send))
        return;

    const auto k = (size_t) send;
    refreshSendRowCount();

    // A row without a destination goes to the knob's minimum, so the old level does not linger for
    // the next destination.
    if (sendBoxes[k].getSelectedId() <= emptySlotId)
    {
        sendKnobs[k].setValue (sendKnobs[k].getMinimum());
        repaint();
    }

    const bool spread = altHeld();
    postDeferred ([send, spread] (ChannelStrip& s)
    {
        applyRoutingToTargets (s, RoutingWhat::send, send, spread);

        // The strip is watched across routingSignature; s is read again below only if it still
        // exists.
        juce::Component::SafePointer<ChannelStrip> self (&s);
        routingSignature (s);

        if (self == nullptr)
            return;

        // The box is read here instead of being captured, so the bus asked for is the one selected
        // when the deferred step runs.
        if (const int bus = decodeSendId (s.sendBoxes[(size_t) send].getSelectedId()); bus > 0 && s.onBusNeeded)
            s.onBusNeeded (bus);
    });
}

void ChannelStrip::nudgeSendOfTargets (int send, float delta)
{
    if (! validSend (send))
        return;

    for (auto* target : editTargetStrips (*this))
    {
        auto& knob = target->sendKnobs[(size_t) send];
        // Each knob moves from its own value: strips at -10 and -20 nudged by 2 ask for -8 and
        // -18.
        knob.setValue (knob.getValue() + delta);
        target->repaint();
    }
}

void ChannelStrip::resetSendOfTargets (int send)
{
    if (! validSend (send))
        return;

    for (auto* target : editTargetStrips (*this))
    {
        auto& knob = target->sendKnobs[(size_t) send];
        knob.setValue (knob.getDefault());
        target->repaint();
    }
}

void ChannelStrip::toggleSendMuteOfTargets (int send)
{
    if (! validSend (send))
        return;

    const auto k = (size_t) send;
    // The new state comes from this strip alone and is imposed on the others: with this one
    // unmuted and another already muted, both end up muted instead of swapping.
    const bool muted = ! sendKnobs[k].isMuted();
    auto strips = editTargetStrips (*this);
    // This strip is added explicitly; if the list already holds it, the comparison in the loop
    // makes the second visit do nothing.
    strips.insert (0, this);

    for (auto* strip : strips)
    {
        auto& knob = strip->sendKnobs[k];

        if (knob.isMuted() != muted)
        {
            knob.setMuted (muted);
            knob.repaint();
        }
    }
}

void ChannelStrip::onSendMuteClicked (int send)
{
    if (! validSend (send))
        return;

    const auto k = (size_t) send;

    if (auto& toggle = sendKnobs[k].onCtrlClick)
        toggle();

    // Read back after the callback, so the button shows the state the knob ended up in.
    const bool muted = sendKnobs[k].isMuted();
    sendMuteButtons[k].setToggleState (muted, juce::dontSendNotification);

    if (altHeld())
        setAllSlotToggles (true, muted);
}

//==============================================================================
juce::PopupMenu ChannelStrip::buildSendKnobMenu (int send)
{
    juce::PopupMenu menu;

    if (! validSend (send))
        return menu;

    const bool pre = prePostButtons[(size_t) send].getToggleState();
    menu.addSectionHeader (translate ("Send position"));
    menu.addItem (1, translate ("Pre Fader"), true, pre);
    menu.addItem (2, translate ("Post Fader"), true, ! pre);
    menu.addSeparator();

    // The same target id and base go to handleMenuResult later, which lets a chosen learn item be
    // matched to this send.
    if (auto& build = stripLearnHooks().buildLearnMenu)
        build (menu, learnTargetId (*this, "send" + juce::String (send)), sendMenuLearnBase);

    return menu;
}

void ChannelStrip::onSendKnobMenuResult (int send, int result)
{
    if (! validSend (send) || result == 0)
        return;

    // The learn hook sees the result first and returns true when it has dealt with it; only an
    // unclaimed 1 or 2 sets the position.
    if (auto& handle = stripLearnHooks().handleMenuResult)
        if (handle (learnTargetId (*this, "send" + juce::String (send)), result, sendMenuLearnBase, {}))
            return;

    if (result != 1 && result != 2)
        return;

    auto strips = editTargetStrips (*this);
    strips.insert (0, this);

    for (auto* strip : strips)
        strip->prePostButtons[(size_t) send].setToggleState (result == 1, juce::dontSendNotification);
}

void ChannelStrip::showSendKnobMenu (int send)
{
    if (! validSend (send))
        return;

    const auto options = juce::PopupMenu::Options().withMousePosition().withStandardItemHeight (beginBigMenu());
    // The answer arrives asynchronously, when the strip may be gone; the safe pointer then drops
    // it.
    buildSendKnobMenu (send).showMenuAsync (options, [safe = juce::Component::SafePointer<ChannelStrip> (this), send] (int result)
    {
        if (auto* strip = safe.getComponent())
            strip->onSendKnobMenuResult (send, result);
    });
}

} // namespace ondrel
