/*
 * Holds the table that ties each part of a preset to the stored keys belonging to it, and the
 * parts mask remembered between uses. Both live in function statics, so they are built on first
 * call and last as long as the program.
 */
#include "strip/state/StripPresetParts.h"

#include "core/Translation.h"

namespace ondrel
{

// The texts are translated once, at the first call, so the language must be chosen before then.
// The keys mix two levels: "name", "mute" and "fxWin", for example, are read from the strip entry
// itself, others belong to its settings object.
const std::array<StripPresetPart, numStripPresetParts>& stripPresetParts()
{
    // Built on first use; rows 3 and 4 are shown as they stand in every language.
    static const std::array<StripPresetPart, numStripPresetParts> parts {
        StripPresetPart { translate ("Name, colour, icon"), translate ("The channel name, colour and icon"),
                          { "name", "colour", "icon" }, true },
        StripPresetPart { translate ("Fader, pan, mute, solo"), translate ("Fader level, pan, mute, solo and safe"),
                          { "fader", "panValue", "panWidth", "panMode", "mute", "solo", "safe" }, false },
        StripPresetPart { "INPUT and OUTPUT", "Input, input gain, phase, filters and the output choices",
                          { "inputId", "extraInputIds", "extraAppHashes", "appMono", "inputGain", "midiPort",
                            "midiChannel", "phase", "hpf", "lpf", "outputId", "outputExtra" }, false },
        StripPresetPart { "INSERT (plug-ins, settings, bypass)", "The insert slots with their plug-ins, settings and bypass",
                          { "insertId", "insertBypassed", "insertParams", "insertNp", "insertPluginName",
                            "insertPluginState", "insertPresetName", "fxWin" }, false },
        StripPresetPart { translate ("SEND (destination, level, pre / post)"),
                          translate ("The send slots with destination, level, pre / post and mute"),
                          { "sendId", "sendLevel", "sendPre", "sendMuted" }, false },
        StripPresetPart { translate ("Meter source"), translate ("Input, pre fader or post fader"), { "meterSrc" }, false },
    };

    return parts;
}

// Returns a reference, so a caller's assignment is what the next call sees.
int& rememberedPartsMask()
{
    static int mask = allStripPresetParts;
    return mask;
}

} // namespace ondrel
