/*
 * Builds one flat parameter list for the effect chain from the descriptors of the effects it can
 * hold. The constructor makes a temporary effect per catalogue position, copies its descriptors
 * under prefixed names, and records where each copy leads (targets) and where each inner index
 * went (innerToChain). A parameter's index is simply its place in the order of the add calls, so
 * moving a call changes what stored values mean. chainIndexOf later answers from these tables
 * alone, without the effects.
 */
#include "effects/framework/FxChainParams.h"

namespace ondrel::EffectStrip
{
namespace
{
    // Choice 0 is "- Empty -", so a value v picks catalogue position v - 1: the 6 in slot 2 is
    // position 5, the EQ, and the last three slots start empty.
    constexpr int slotDefaults[FxChainParams::numSlotParams] = { 2, 6, 5, 0, 0, 0 };

    /** A chain-own switch or choice: whole steps, no decimals. */
    ParamDef chainChoice (const char* name, float maxValue, float defaultValue,
                          const char* section, const char* choices)
    {
        ParamDef d;
        d.name = name;
        d.minValue = 0.0f;
        d.maxValue = maxValue;
        d.defaultValue = defaultValue;
        d.decimals = 0;
        d.section = section;
        d.step = 1.0f;
        d.choices = choices;
        return d;
    }
}

const FxChainParams& FxChainParams::get()
{
    static const FxChainParams list;
    return list;
}

int FxChainParams::chainIndexOf (int position, int inner) const noexcept
{
    if (position < 0 || position >= catalogueSize || inner < 0)
        return -1;

    const auto& map = innerToChain[(size_t) position];

    // The position's own map is asked first, and its -1 for a skipped parameter is final. Only an
    // index past the map's end reaches the band rule below, where inner 40 at position 5 gives
    // firstEqBandParam + 2.
    if (inner < (int) map.size())
        return map[(size_t) inner];

    // The Dynamic EQ standing in for the EQ has the band section after the EQ's own.
    if (position == eqPosition && inner >= firstDynamicBandIndex && inner - firstDynamicBandIndex < eqBandCount)
        return firstEqBandParam + inner - firstDynamicBandIndex;

    return -1;
}

const char* FxChainParams::keep (const juce::String& text)
{
    // Appending to a deque leaves its existing strings in place, so pointers handed out earlier
    // stay valid. A growing vector would move them and break pointers into short strings, whose
    // text sits inside the object.
    pool.emplace_back (text.toStdString());
    return pool.back().c_str();
}

FxChainParams::FxChainParams()
{
    // 0 is a real index (Slot 1), so "none" has to be -1.
    bypassParam.fill (-1);
    toolbarParam.fill (-1);

    auto add = [this] (const ParamDef& def, Target target)
    {
        // The parameter array of an effect is fixed; a catalogue that outgrows it keeps
        // its leading parameters rather than writing past the array.
        jassert (defs.size() < (size_t) InsertEffect::maxParams);

        if (defs.size() >= (size_t) InsertEffect::maxParams)
            return -1;

        defs.push_back (def);
        targets.push_back (target);
        return (int) defs.size() - 1;
    };

    // One temporary effect per position and one Dynamic EQ give the inner descriptors.
    std::array<std::unique_ptr<InsertEffect>, catalogueSize> kinds;

    for (int p = 0; p < catalogueSize; ++p)
    {
        kinds[(size_t) p] = createCatalogueEffect (p);

        if (kinds[(size_t) p] != nullptr)
            toolbarParam[(size_t) p] = kinds[(size_t) p]->findToolbarParam();
    }

    const auto dynamicEq = createDynamicEq();

    auto positionName = [] (int p) { return juce::String (catalogueName (p)); };

    auto copyText = [this] (const char* text) -> const char*
    {
        // Null must stay null: keep would turn it into an empty text, and a non-null choices text
        // other than "@key" makes ParamDef::isChoice true.
        return text == nullptr ? nullptr : keep (text);
    };

    auto addBypass = [&] (int p)
    {
        auto d = chainChoice (keep (positionName (p) + " Bypass"), 1.0f, 0.0f, "BYPASS", "Off|On");
        bypassParam[(size_t) p] = add (d, {});
    };

    auto addInner = [&] (int p)
    {
        const auto* fx = kinds[(size_t) p].get();

        if (fx == nullptr)
            return;

        const int count = std::min (fx->numParams(), InsertEffect::maxParams);
        const int keyParam = fx->keyParamIndex();
        auto& map = innerToChain[(size_t) p];
        // Parameters skipped below keep this -1, and one that add refuses gets the same value.
        map.assign ((size_t) std::max (0, count), -1);

        const auto prefix = positionName (p);
        const char* section = keep (prefix.toUpperCase());

        for (int j = 0; j < count; ++j)
        {
            const auto* inner = fx->paramDef (j);

            // The chain has its own Key Source at index 19, so an inner effect's key parameter is
            // not repeated.
            if (inner == nullptr || j == keyParam || (p == eqPosition && j == eqHiddenParam))
                continue;

            const juce::String innerName (inner->name != nullptr ? inner->name : "");

            if (innerName == "Toolbar")
                continue;

            ParamDef d = *inner;
            d.name = keep (prefix + " " + innerName);
            d.unit = copyText (inner->unit);
            d.section = section;
            d.choices = copyText (inner->choices);
            d.enabledIfParam = -1;   // the inner effect's enabling indices are not the chain's
            d.enabledIfValue = 0;
            map[(size_t) j] = add (d, { p, j, false });
        }
    };

    //==========================================================================
    juce::String slotChoices ("- Empty -");

    for (int p = 0; p < catalogueSize; ++p)
        slotChoices << "|" << catalogueName (p);

    const char* slotChoiceText = keep (slotChoices);

    for (int i = 0; i < numSlotParams; ++i)
        add (chainChoice (keep ("Slot " + juce::String (i + 1)), (float) catalogueSize,
                          (float) slotDefaults[i], "SLOTS", slotChoiceText), {});

    add (chainChoice ("EQ Mode", 1.0f, 0.0f, "STRIP", "Standard|Dynamic"), {});
    add (chainChoice ("Live", 1.0f, 0.0f, "STRIP", "Off|On"), {});

    for (const char* trimName : { "In Trim", "Out Trim" })
    {
        ParamDef trim;
        trim.name = trimName;
        trim.minValue = -24.0f;
        trim.maxValue = 24.0f;
        trim.defaultValue = 0.0f;
        trim.unit = "dB";
        trim.decimals = 1;
        trim.section = "STRIP";
        trim.step = 0.1f;
        add (trim, {});
    }

    // Positions 0..8 always own indices 10..18, so "Key Source" stays at 19.
    for (int p = 0; p <= 8; ++p)
        addBypass (p);

    add (chainChoice ("Key Source", (float) InsertEffect::maxKeySourceId, 0.0f, "KEY", "@key"), {});
    // 6 slots, 2 switches, 2 trims, 9 bypasses and the key source make 20.
    jassert (size() == firstInnerParam);

    for (int p = 0; p <= 8; ++p)
        addInner (p);

    firstEqBandParam = size();

    if (dynamicEq != nullptr && dynamicEq->numParams() >= firstDynamicBandIndex + numEqBandParams)
    {
        for (int b = 0; b < numEqBandParams; ++b)
        {
            const auto* inner = dynamicEq->paramDef (firstDynamicBandIndex + b);

            // Stopping rather than skipping keeps the bands contiguous, as chainIndexOf finds band
            // parameter b at firstEqBandParam + b.
            if (inner == nullptr)
                break;

            const juce::String innerName (inner->name != nullptr ? inner->name : "");
            ParamDef d = *inner;
            // b = 13 gives band 13 / 6 + 1 = 3. The inner name loses everything up to its first
            // space, which this prefix replaces.
            d.name = keep ("EQ Band " + juce::String (b / 6 + 1) + " "
                           + innerName.fromFirstOccurrenceOf (" ", false, false));
            d.unit = copyText (inner->unit);
            d.section = "EQ";
            d.choices = copyText (inner->choices);
            d.enabledIfParam = -1;
            d.enabledIfValue = 0;

            if (add (d, { eqPosition, b, true }) < 0)
                break;

            ++eqBandCount;
        }
    }

    legacyLayoutLength = size();

    // Unlike positions 0..8, a position without an effect gets no Bypass here and keeps -1, so the
    // indices from here on depend on which effects the registry can make.
    for (int p = 9; p < catalogueSize; ++p)
        if (kinds[(size_t) p] != nullptr)
            addBypass (p);

    for (int p = 9; p < catalogueSize; ++p)
        addInner (p);
}

} // namespace ondrel::EffectStrip
