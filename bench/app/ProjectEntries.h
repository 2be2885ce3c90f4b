#pragma once

// What the measurement projects' generators share: a strip's entry in a scene as a project
// stores it, the stored channel types, and the Test Tone's parameters for pink noise.

#include "strip/ChannelStrip.h"
#include "strip/state/StripSettingsVar.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ondrel::bench
{

constexpr int audioStrip = (int) ChannelStrip::ChannelType::audio;
constexpr int auxStrip = (int) ChannelStrip::ChannelType::aux;
constexpr int masterStrip = (int) ChannelStrip::ChannelType::master;

/** The Test Tone's six parameters for pink noise at -12 dB. */
inline const std::vector<double> pinkNoiseAtMinus12 { 5.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };

/** A strip of channel type `type` and number `index` in a scene's "strips". */
inline juce::var stripEntry (int type, int index, const juce::String& name, const StripSettings& settings)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("type", type);
    o->setProperty ("index", index);
    o->setProperty ("name", name);
    o->setProperty ("settings", stripSettingsToVar (settings));
    return result;
}

} // namespace ondrel::bench
