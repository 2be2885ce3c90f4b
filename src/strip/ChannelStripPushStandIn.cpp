/*
 * Reads the strip's controls and stores their present values into engineChannel, one atomic field
 * at a time; data flows only from the strip to the record. Knob and fader levels are turned from
 * decibels into linear gains on the way. Each store is relaxed, so a field is atomic by itself but
 * nothing orders one against another, and another thread can see a mix of old and new values.
 */
#include "strip/ChannelStrip.h"

#include <cmath>

namespace ondrel
{

// The least push into the engine record: the routing, the switches, the sends and the
// fader. The strip's full push (pan, gains, meters, readouts) replaces this file.

void ChannelStrip::pushToEngine()
{
    auto& channel = engineChannel;
    // At or below -59.99 dB the result is exact silence instead of a tiny gain; above that, 0 dB
    // gives 1.0 and -20 dB gives 0.1.
    const auto gainOf = [] (double db) { return db <= -59.99 ? 0.0f : (float) std::pow (10.0, db / 20.0); };

    channel.type.store ((std::int32_t) channelType, std::memory_order_relaxed);
    channel.index.store (channelIndex, std::memory_order_relaxed);
    channel.inputId.store (inputBox.getSelectedId(), std::memory_order_relaxed);
    channel.outputId.store (outputBox.getSelectedId(), std::memory_order_relaxed);

    for (size_t i = 0; i < extraOutputIds.size(); ++i)
        channel.extraOutputs[i].store (extraOutputIds[i], std::memory_order_relaxed);
    for (size_t i = 0; i < extraAppHashes.size(); ++i)
        channel.extraSources[i].store (extraAppHashes[i], std::memory_order_relaxed);

    channel.phase.store (phaseButton.getToggleState(), std::memory_order_relaxed);
    channel.mute.store (muteToggle.getToggleState(), std::memory_order_relaxed);
    channel.solo.store (soloToggle.getToggleState(), std::memory_order_relaxed);
    channel.safe.store (safeToggle.getToggleState(), std::memory_order_relaxed);

    for (size_t k = 0; k < (size_t) numSendSlots; ++k)
    {
        channel.sendIds[k].store (sendBoxes[k].getSelectedId(), std::memory_order_relaxed);
        channel.sendGains[k].store (gainOf (sendKnobs[k].getValue()), std::memory_order_relaxed);
        channel.sendOff[k].store (sendKnobs[k].isMuted(), std::memory_order_relaxed);
    }

    for (size_t k = 0; k < (size_t) numInsertSlots; ++k)
        channel.insertBypass[k].store (bypassButtons[k].getToggleState(), std::memory_order_relaxed);

    channel.fader.store (gainOf (fader.getValue()), std::memory_order_relaxed);
    channel.active.store (true, std::memory_order_relaxed);
}

} // namespace ondrel
