/*
 * Serves pointer input on a channel strip, with a few small helpers. The strip's laid-out areas
 * decide which help text a position gets and which viewport receives a wheel event. A flag held in
 * the strip marks an event already being routed, so that one coming back goes to the parent. The
 * send refresh lays out the sibling strips again and remembers the highest used send between
 * calls.
 */
#include "strip/ChannelStrip.h"

#include "core/HelpTexts.h"
#include "strip/StripSelection.h"
#include "strip/StripServices.h"
#include "ui/MouseWheel.h"

namespace ondrel
{

juce::String learnTargetId (const ChannelStrip& strip, const juce::String& learnName)
{
    return strip.idText() + "/" + learnName;
}

bool isGroupOrMaster (const ChannelStrip& strip)
{
    return strip.getType() == ChannelStrip::ChannelType::group || strip.getType() == ChannelStrip::ChannelType::master;
}

bool hasInputTrim (const ChannelStrip& strip)
{
    return strip.getType() == ChannelStrip::ChannelType::audio || strip.getType() == ChannelStrip::ChannelType::aux;
}

// Ids other than these four give -1, including those between the first two cases, so test the
// result before using it as an index.
int insertMenuChoiceIndex (int itemId) noexcept
{
    switch (itemId)
    {
        case 0x3fffff00: return 0;
        case 0x3fffff04: return 1;
        case 0x3fffff05: return 2;
        case 0x3fffff06: return 3;
        default:         return -1;
    }
}

//==============================================================================
juce::String ChannelStrip::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String ChannelStrip::tooltipAt (juce::Point<int> p) const
{
    const char* key = nullptr;

    // The first match wins where areas overlap; a point in none of them leaves the key null and
    // gives an empty string.
    if (! areas.badge.isEmpty() && areas.badge.contains (p))
        key = "h.s.mono";
    else if (areas.icon.contains (p))
        key = "h.s.icon";
    else if (areas.name.contains (p))
        key = "h.s.name";
    else if (meterArea.contains (p))
        key = "h.s.meter";

    return key != nullptr ? helpText (key) : juce::String();
}

void ChannelStrip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The rows' viewports hand back the wheel events they cannot use: those, and
    // horizontal gestures, go on up (the strip area scrolls).
    if (inWheelRouting || wheelDirectionHint (wheel, stripClock()))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // Holds for this call and is put back on return. Without it, an event that a viewport passes
    // up would be routed into the same viewport again, without end.
    const juce::ScopedValueSetter<bool> guard (inWheelRouting, true);
    const auto here = e.getEventRelativeTo (this);

    if (areas.insert.contains (here.getPosition()))
        insertViewport.mouseWheelMove (here.getEventRelativeTo (&insertViewport), wheel);
    else if (areas.sends.contains (here.getPosition()))
        sendViewport.mouseWheelMove (here.getEventRelativeTo (&sendViewport), wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}

void ChannelStrip::setLearnId (juce::Component& control, const juce::String& learnName)
{
    learnClicker.setName (control, learnName);
    // The true also delivers events from the control's child components.
    control.addMouseListener (&learnClicker, true);
}

void ChannelStrip::refreshMidiPortTip()
{
    const auto help = helpText ("h.s.midiPort");
    midiPortBox.setTooltip (midiPortName.isNotEmpty() ? midiPortName + "\n" + help : help);
}

void ChannelStrip::refreshSendRowCount()
{
    if (getParentComponent() != nullptr)
        for (auto* strip : siblingStrips (*this))
            strip->resized();

    int highest = -1;

    for (int k = 0; k < numSendSlots; ++k)
        if (sendBoxes[(size_t) k].getSelectedId() > emptySlotId)
            highest = k;

    // Bring the next free send into view once a further send is in use.
    if (! suppressAutoScroll && highest >= 0 && highest > lastHighestUsedSend)
        sendViewport.scrollToShow (sendBoxes[(size_t) juce::jmin (highest + 1, numSendSlots - 1)].getBounds());

    // Stored even when scrolling was suppressed or the number fell, so the next call compares with
    // the present state.
    lastHighestUsedSend = highest;
}

} // namespace ondrel
