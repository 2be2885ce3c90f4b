// Effect presets as the effect windows read them, by name and through an effect's
// parameters (the FX Chain's, whose values beyond its parameters are its extra values):
// no input may hang, crash or read out of bounds; every value read is finite and a
// parameter's inside its range; and a preset saved and loaded again holds the same.

#include "FuzzSupport.h"

#include "effects/framework/ChannelStripEffect.h"
#include "effects/framework/EffectPresets.h"

#include <cmath>

using namespace ondrel;

namespace
{
constexpr int fxChainType = 37;

void requireSavedAndLoadedAgain (const EffectPreset& preset, const InsertEffect* effect)
{
    fuzz::require (saveEffectPreset ("FX Chain", fxChainType, "Out", preset).isEmpty(), "a preset that was read could not be saved");
    EffectPreset again;
    const bool loaded = effect != nullptr ? loadEffectPreset (*effect, "Out", again) : loadEffectPreset ("FX Chain", fxChainType, "Out", again);
    fuzz::require (loaded && again.values == preset.values && again.state == preset.state, "a preset saved and loaded again changed");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const bool folders = [] { presetBaseFolder() = fuzz::scratchFolder(); return effectPresetFolder ("FX Chain").createDirectory().wasOk(); }();
    static EffectStrip::Effect chain;
    fuzz::require (folders, "cannot make the preset folder");

    fuzz::writeBytes (effectPresetFile ("FX Chain", "In"), data, size);

    EffectPreset byName;
    if (loadEffectPreset ("FX Chain", fxChainType, "In", byName))
    {
        for (const auto v : byName.values)
            fuzz::require (std::isfinite (v), "a preset value read as not finite");

        requireSavedAndLoadedAgain (byName, nullptr);
    }

    EffectPreset forChain;
    if (loadEffectPreset (chain, "In", forChain))
    {
        const int n = chain.numParams();

        for (int i = 0; i < (int) forChain.values.size(); ++i)
        {
            const auto v = forChain.values[(size_t) i];
            const auto* def = i < n ? chain.paramDef (i) : nullptr;
            fuzz::require (std::isfinite (v) && (def == nullptr || (v >= def->minValue && v <= def->maxValue)),
                           "a preset value read outside its parameter's range");

            if (i >= n)
            {
                chain.setExtraValue (i - n, (double) v);
                fuzz::require (std::isfinite (chain.extraValue (i - n)), "the chain handed back an extra value that is not finite");
            }
        }

        requireSavedAndLoadedAgain (forChain, &chain);
    }

    return 0;
}
