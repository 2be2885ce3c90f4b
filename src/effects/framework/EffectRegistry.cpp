#include "effects/framework/EffectRegistry.h"

#include <array>

namespace ondrel
{

namespace
{
    struct BuiltInType
    {
        int typeId;
        const char* label;
        int cataloguePosition;  // -1 = not in the catalogue
        bool creatable;         // false: label only, never made by createEffect
    };

    // Stored type ids and catalogue positions: never renumber or reuse.
    constexpr BuiltInType builtInTypes[] = {
        {  2, "Gate",                  1, true },
        {  3, "EQ",                    5, true },
        {  4, "Compressor",            4, true },
        {  5, "Reverb",               23, true },
        {  6, "Delay",                20, true },
        {  7, "Chorus",               14, true },
        {  8, "Distortion",           -1, false },
        {  9, "Limiter",               8, true },
        { 10, "Compander",             9, true },
        { 11, "De-esser",              3, true },
        { 12, "Tempo Detector",       28, true },
        { 13, "Meter",                29, true },
        { 14, "Spectrum",             30, true },
        { 16, "Expander",              2, true },
        { 17, "Harmonizer",           18, true },
        { 18, "Auto Pan",             21, true },
        { 20, "Env Shaper",           12, true },
        { 21, "Phaser",               15, true },
        { 22, "Flanger",              16, true },
        { 23, "Distortion",           17, true },
        { 24, "Saturator",             6, true },
        { 25, "Analog Warmer",         7, true },
        { 26, "Tremolo",              22, true },
        { 27, "Test Tone",            31, true },
        { 28, "Multiband Compressor", 10, true },
        { 29, "Ducking",              11, true },
        { 30, "Voice Denoise",         0, true },
        { 31, "Output Router",        -1, true },
        { 32, "Transposer",           19, true },
        { 33, "EQ 32",                13, true },
        { 35, "- Empty -",            -1, false },
        { 37, "FX Chain",             -1, true },
        { 38, "Gate Reverb",          -1, true },
        { 39, "Non-Lin Reverb",       -1, true },
        { 40, "Vocal Reverb",         26, true },
        { 42, "Channel Strip",        -1, true },
        { 43, "VU Meter",             34, true },
        { 44, "Master Bus-y",         33, true },
        { 45, "Vinyl Noise",          35, true },
        { 46, "Tape Stop",            36, true },
        { 49, "Utility",              39, true },
        { 50, "Lip Sync Delay",       40, true },
        { 51, "Hum Remover",          41, true },
        { 52, "Loudness Target",      42, true },
        { 54, "Feedback Killer",      44, true },
        { 55, "Voice Changer",        45, true },
        { 56, "Pitch Corrector",      46, true },
        { 57, "Passive EQ",           47, true },
        { 60, "Sample Delay",         50, true },
        { 66, "Auto Wah",             56, true },
        { 68, "Sub Booster",          58, true },
        { 69, "Megaphone",            59, true },
        { 72, "Console EQ",           62, true },
        { 73, "Plate Reverb",         63, true },
        { 74, "Bass Contour",         64, true },
        { 79, "Sibilance Control",    69, true },
        { 80, "Dimension Chorus",     70, true },
        { 81, "Digital Hall",         71, true },
    };

    // The catalogue's own names; empty for the unassigned positions, which keep their
    // place in the numbering.
    constexpr const char* catalogueNameTable[catalogueSize] = {
        "Voice Denoise", "Gate", "Expander", "De-esser", "Compressor",              //  0.. 4
        "EQ", "Saturator", "Analog Warmer", "Limiter", "Compander",                 //  5.. 9
        "Multiband Comp", "Ducking", "Envelope Shaper", "EQ 32", "Chorus",          // 10..14
        "Phaser", "Flanger", "Distortion", "Harmonizer", "Transposer",              // 15..19
        "Delay", "Auto Pan", "Tremolo", "Reverb", "",                               // 20..24
        "", "Vocal Reverb", "", "Tempo Detector", "Meter",                          // 25..29
        "Spectrum", "Test Tone", "", "Master Bus-y", "VU Meter",                    // 30..34
        "Vinyl Noise", "Tape Stop", "", "", "Utility",                              // 35..39
        "Lip Sync Delay", "Hum Remover", "Loudness Target", "", "Feedback Killer",   // 40..44
        "Voice Changer", "Pitch Corrector", "Passive EQ", "", "",                   // 45..49
        "Sample Delay", "", "", "", "",                                             // 50..54
        "", "Auto Wah", "", "Sub Booster", "Megaphone",                             // 55..59
        "", "", "Console EQ", "Plate Reverb", "Bass Contour",                       // 60..64
        "", "", "", "", "Sibilance Control",                                        // 65..69
        "Dimension Chorus", "Digital Hall"                                          // 70..71
    };

    const BuiltInType* findBuiltIn (int typeId) noexcept
    {
        for (const auto& t : builtInTypes)
            if (t.typeId == typeId)
                return &t;

        return nullptr;
    }

    std::array<EffectCreator, EffectTypeId::maxBuiltIn + 1>& creators()
    {
        static std::array<EffectCreator, EffectTypeId::maxBuiltIn + 1> table;
        return table;
    }

    EffectCreator& dynamicEqCreator()
    {
        static EffectCreator creator;
        return creator;
    }

    std::unique_ptr<InsertEffect> createBuiltIn (int typeId)
    {
        if (! isCreatableBuiltInType (typeId))
            return {};

        const auto& creator = creators()[(size_t) typeId];

        if (! creator)
            return {};

        return creator();
    }
}

//==============================================================================
bool isCreatableBuiltInType (int typeId) noexcept
{
    const auto* t = findBuiltIn (typeId);
    return t != nullptr && t->creatable;
}

bool registerEffectCreator (int typeId, EffectCreator creator)
{
    if (! isCreatableBuiltInType (typeId))
        return false;

    creators()[(size_t) typeId] = std::move (creator);
    return true;
}

bool hasEffectCreator (int typeId)
{
    return isCreatableBuiltInType (typeId) && static_cast<bool> (creators()[(size_t) typeId]);
}

PluginEffectHooks& pluginEffectHooks()
{
    static PluginEffectHooks hooks;
    return hooks;
}

void registerDynamicEqCreator (EffectCreator creator)
{
    dynamicEqCreator() = std::move (creator);
}

bool hasDynamicEqCreator()
{
    return static_cast<bool> (dynamicEqCreator());
}

std::unique_ptr<InsertEffect> createDynamicEq()
{
    const auto& creator = dynamicEqCreator();
    return creator ? creator() : nullptr;
}

//==============================================================================
std::unique_ptr<InsertEffect> createEffect (int typeId)
{
    if (typeId >= EffectTypeId::firstPlugin)
    {
        auto& hooks = pluginEffectHooks();

        if (! hooks.create)
            return {};

        juce::String errorText;  // the caller sees an empty slot; the text is not shown here
        return hooks.create (typeId, errorText);
    }

    return createBuiltIn (typeId);
}

juce::String effectTypeLabel (int typeId)
{
    if (typeId >= EffectTypeId::firstPlugin)
    {
        juce::String name;

        if (auto& hooks = pluginEffectHooks(); hooks.nameForId)
            name = hooks.nameForId (typeId);

        return name.isEmpty() ? juce::String ("Plug-In") : name;
    }

    if (const auto* t = findBuiltIn (typeId))
        return t->label;

    return "- Empty -";
}

std::unique_ptr<InsertEffect> cloneEffect (const InsertEffect& source, double sampleRate, int blockSize)
{
    auto copy = createEffect (source.typeId());

    if (copy == nullptr)
        return {};

    // setParamClamped keeps every copied value inside the copy's ranges (a range may have
    // changed since the source was made) and turns a non-finite value into the default.
    const int n = juce::jmin (copy->numParams(), source.numParams(), InsertEffect::maxParams);

    for (int i = 0; i < n; ++i)
        copy->setParamClamped (i, source.param (i));

    for (int i = 0; i < InsertEffect::numExtraKeySources; ++i)
        copy->setExtraKeySource (i, source.extraKeySources[i]);

    const int extras = source.numExtraValues();

    for (int i = 0; i < extras; ++i)
        copy->setExtraValue (i, source.extraValue (i));

    if (source.typeId() >= EffectTypeId::firstPlugin && copy->typeId() >= EffectTypeId::firstPlugin)
        if (auto& hooks = pluginEffectHooks(); hooks.copyState)
            hooks.copyState (source, *copy);

    copy->prepare (sampleRate, blockSize);
    return copy;
}

//==============================================================================
int catalogueTypeId (int position) noexcept
{
    if (position < 0 || position >= catalogueSize)
        return 0;

    for (const auto& t : builtInTypes)
        if (t.cataloguePosition == position)
            return t.typeId;

    return 0;
}

int cataloguePositionOfType (int typeId) noexcept
{
    if (const auto* t = findBuiltIn (typeId))
        return t->cataloguePosition;

    return -1;
}

const char* catalogueName (int position) noexcept
{
    if (position < 0 || position >= catalogueSize)
        return "";

    return catalogueNameTable[position];
}

const char* const* catalogueNames() noexcept
{
    return catalogueNameTable;
}

std::unique_ptr<InsertEffect> createCatalogueEffect (int position)
{
    const int typeId = catalogueTypeId (position);
    return typeId > 0 ? createBuiltIn (typeId) : nullptr;
}

} // namespace ondrel
