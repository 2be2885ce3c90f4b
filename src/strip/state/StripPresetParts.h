#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace ondrel
{

//==============================================================================
/** One of the six parts of a strip that a channel preset or the channel clipboard may
    hold: bit i of a parts mask is part i. */
struct StripPresetPart
{
    juce::String label;          ///< shown and spoken
    juce::String description;    ///< spoken
    juce::StringArray keys;      ///< the entry and settings keys of the part
    bool identity = false;       ///< the part names the channel (hidden when saving a preset)
};

/** Number of parts; a mask of all parts is 63. */
constexpr int numStripPresetParts = 6;
constexpr int allStripPresetParts = (1 << numStripPresetParts) - 1;

/** The parts table, in mask-bit order, with texts in the interface language. Message thread. */
const std::array<StripPresetPart, numStripPresetParts>& stripPresetParts();

/** The parts mask that the Copy Channel and Save Channel Preset dialogs open with: 63 at
    start, then the last confirmed choice. Not stored. Message thread. */
int& rememberedPartsMask();

} // namespace ondrel
