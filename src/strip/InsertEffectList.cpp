#include "strip/InsertEffectList.h"

namespace ondrel
{

const std::vector<InsertListEntry>& builtInInsertEffects()
{
    static const std::vector<InsertListEntry> entries {
        { 3, "EQ" }, { 33, "EQ 32" }, { 2, "Gate" }, { 16, "Expander" }, { 10, "Compander" },
        { 4, "Compressor" }, { 44, "Master Bus-y" }, { 28, "Multiband Compressor" }, { 29, "Ducking" },
        { 30, "Voice Denoise" }, { 11, "De-esser" }, { 9, "Limiter" }, { 49, "Utility" }, { 60, "Sample Delay" },
        { 72, "Console EQ" }, { 73, "Plate Reverb" }, { 74, "Bass Contour" }, { 81, "Digital Hall" },
        { 79, "Sibilance Control" }, { 66, "Auto Wah" }, { 80, "Dimension Chorus" }, { 68, "Sub Booster" },
        { 69, "Megaphone" }, { 51, "Hum Remover" }, { 52, "Loudness Target" }, { 54, "Feedback Killer" },
        { 55, "Voice Changer" }, { 56, "Pitch Corrector" }, { 57, "Passive EQ" }, { 7, "Chorus" },
        { 21, "Phaser" }, { 22, "Flanger" }, { 23, "Distortion" }, { 24, "Saturator" }, { 25, "Analog Warmer" },
        { 17, "Harmonizer" }, { 32, "Transposer" }, { 6, "Delay" }, { 18, "Auto Pan" }, { 26, "Tremolo" },
        { 20, "Env Shaper" }, { 5, "Reverb" }, { 38, "Gate Reverb" }, { 39, "Non-Lin Reverb" },
        { 40, "Vocal Reverb" }, { 12, "Tempo Detector" }, { 13, "Meter" }, { 43, "VU Meter" },
        { 45, "Vinyl Noise" }, { 46, "Tape Stop" }, { 14, "Spectrum" }, { 31, "Output Router" },
        { 27, "Test Tone" }
    };
    return entries;
}

bool isInsertSearchEntry (int id) noexcept
{
    return id == InsertListIds::searchAll || id == InsertListIds::searchDefault
        || id == InsertListIds::searchEffects || id == InsertListIds::searchInstruments;
}

} // namespace ondrel
