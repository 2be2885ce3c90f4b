/*
 * Refills a strip's input, output and send boxes with the current choice alone, plus an empty
 * entry for the sends. Choices that do not fit the strip's type are replaced first, then ids are
 * decoded into display names. The boxes change without notification, so refilling them does not
 * trigger their change handlers.
 */
#include "strip/RoutingCandidates.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "strip/ChannelStrip.h"

namespace ondrel
{

namespace
{
juce::String sourceName (int id)
{
    int index = 0;

    // An application source has no name of its own here and reads "None", as an undecodable id
    // does.
    switch (decodeSourceId (id, index))
    {
        case SourceKind::inputChannel: return portDisplayName (IoNames::inputChannel, index);
        case SourceKind::inputPair:    return portDisplayName (IoNames::inputPair, index);
        case SourceKind::bus:          return busDisplayName (index);
        case SourceKind::samplePads:   return "Sample Pads";
        case SourceKind::player:       return "Player";
        case SourceKind::auxStrip:     return "Aux " + juce::String (index);
        case SourceKind::application:
        case SourceKind::none:
        default:                       break;
    }

    return translate ("None");
}

juce::String sendTargetName (int id)
{
    if (const auto bus = decodeSendId (id); bus > 0)
        return busDisplayName (bus);

    // Pairs count from 1: pair 2 gives "3-4".
    if (const auto pair = sendOutputPairIndex (id); pair > 0)
        return translate ("HW Out ") + juce::String (2 * pair - 1) + "-" + juce::String (2 * pair);

    return translate ("- None -");
}

bool isHardwareOrNone (int destination)
{
    int index = 0;
    const auto kind = decodeDestinationId (destination, index);
    return kind == DestinationKind::outputChannel || kind == DestinationKind::outputPair || kind == DestinationKind::none;
}
} // namespace

void buildRoutingCandidates (ChannelStrip& strip, int inputId, int outputId, bool)
{
    // An id of 0 or less keeps the box's present choice, which must be read before the box is
    // cleared.
    auto in = inputId > 0 ? inputId : strip.inputBox.getSelectedId();
    auto out = outputId > 0 ? outputId : strip.outputBox.getSelectedId();

    if (in <= 0)
        in = ChannelStrip::noInput;

    int index = 0;

    // A master strip keeps only a hardware output or none; anything else becomes the default
    // master output.
    if (strip.getType() == ChannelStrip::ChannelType::master && (out < 1 || ! isHardwareOrNone (out)))
        out = defaultMasterOutput();

    // A group strip may not feed another group, so such a choice falls back to id 1.
    if (strip.getType() == ChannelStrip::ChannelType::group && out > 0
        && decodeDestinationId (out, index) == DestinationKind::group)
        out = 1;

    // A ComboBox reserves id 0 for "nothing selected", so the item needs a higher one.
    out = juce::jmax (out, 1);

    strip.inputBox.clear (juce::dontSendNotification);
    strip.inputBox.addItem (sourceName (in), in);
    strip.inputBox.setSelectedId (in, juce::dontSendNotification);

    strip.outputBox.clear (juce::dontSendNotification);
    strip.outputBox.addItem (destinationDisplayName (out), out);
    strip.outputBox.setSelectedId (out, juce::dontSendNotification);

    refreshInputExtras (strip);
    strip.repaint();
}

void rebuildSendBoxes (ChannelStrip& strip, const std::array<int, 4>* sendIds, bool)
{
    for (int row = 0; row < ChannelStrip::numSendSlots; ++row)
    {
        auto& box = strip.sendBoxes[(size_t) row];
        auto target = sendIds != nullptr ? (*sendIds)[(size_t) row] : box.getSelectedId();

        // A master strip drops sends to a bus but keeps those to hardware outputs.
        if (strip.getType() == ChannelStrip::ChannelType::master && decodeSendId (target) > 0)
            target = ChannelStrip::emptySlotId;

        box.clear (juce::dontSendNotification);
        box.addItem (translate ("- None -"), ChannelStrip::emptySlotId);

        // The empty entry is already in the box, so only a real target adds a second one.
        if (target > ChannelStrip::emptySlotId)
            box.addItem (sendTargetName (target), target);

        box.setSelectedId (juce::jmax (target, ChannelStrip::emptySlotId), juce::dontSendNotification);
    }
}

void refreshInputExtras (ChannelStrip&)
{
    // The extra applications and inputs are counted here once the application picker exists.
}

} // namespace ondrel
