// The factory effect presets that the program installs: each one loads into the effect its
// folder names, with a value for every parameter, inside its range.

#include "EffectLibraries.h"

#include "effects/framework/EffectPresets.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/framework/FxChainParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ondrel::test
{
namespace
{

struct FactoryPreset
{
    const char* fileName;
    const char* text;
};

const FactoryPreset factoryPresets[] = {
#include "FactoryPresets.inc"
};

/** "FX_<effect>__<preset>.ondrelfxpreset" -> "<effect>". */
juce::String effectFolderOf (const char* fileName)
{
    // Both cuts take the first match: "FX_Big Room__Wide.ondrelfxpreset" gives "Big Room". A name
    // without "FX_" gives an empty string, which then fails the comparison with the effect's name.
    return juce::String (fileName).fromFirstOccurrenceOf ("FX_", false, false).upToFirstOccurrenceOf ("__", false, false);
}

void registerEffectsOnce()
{
    // The initialiser of a local static runs once per process, so both suites can ask for
    // registration in either order without repeating it.
    static const bool registered = [] { registerEveryEffectLibrary(); return true; }();
    (void) registered;
}

class FactoryEffectPreset : public ::testing::TestWithParam<FactoryPreset>
{
protected:
    static void SetUpTestSuite() { registerEffectsOnce(); }
};

TEST (FactoryEffectPresets, ThereAreTwentySix)
{
    // Presets missing from the included list would merely mean fewer parameterised cases, so the
    // count is pinned here. Adding or removing a preset means changing this number.
    EXPECT_EQ (std::size (factoryPresets), 26u);
}

TEST_P (FactoryEffectPreset, FillsEveryParameterOfTheEffectItsFolderNames)
{
    const auto& preset = GetParam();
    juce::var parsed;
    ASSERT_TRUE (parsePresetJson (preset.text, parsed)) << preset.fileName;
    ASSERT_TRUE (parsed.isObject());

    // A preset without a "type" reads as -1 instead of 0.
    const int typeId = (int) parsed.getProperty ("type", -1);
    auto fx = createEffect (typeId);
    ASSERT_NE (fx, nullptr) << "type " << typeId;
    EXPECT_EQ (fx->name(), effectFolderOf (preset.fileName));
    EXPECT_TRUE (parsed.getProperty ("state", {}).toString().isEmpty());

    // getArray gives null when "values" is missing or is not an array.
    const auto* values = parsed.getProperty ("values", {}).getArray();
    ASSERT_NE (values, nullptr);
    // This has to stop the test on a mismatch, because the loop below uses one index for both the
    // values and the parameters.
    ASSERT_EQ (values->size(), fx->numParams()) << "a factory preset sets every parameter";

    for (int i = 0; i < fx->numParams(); ++i)
    {
        const auto v = (float) static_cast<double> ((*values)[i]);
        const auto* def = fx->paramDef (i);
        ASSERT_NE (def, nullptr);
        EXPECT_TRUE (std::isfinite (v)) << def->name;
        EXPECT_GE (v, def->minValue) << i << " " << def->name;
        EXPECT_LE (v, def->maxValue) << i << " " << def->name;
    }

    EXPECT_EQ (fx->applyStoredParams (parsed.getProperty ("values", {})), fx->numParams());
}

TEST (FactoryFxChainPresets, EachChoosesAtLeastThreeEffectsThatExist)
{
    // This test does not use the fixture above, so it registers the effects itself and can run
    // alone under a filter.
    registerEffectsOnce();
    int chainPresets = 0;

    for (const auto& preset : factoryPresets)
    {
        juce::var parsed;
        ASSERT_TRUE (parsePresetJson (preset.text, parsed));

        if ((int) parsed.getProperty ("type", -1) != EffectTypeId::fxChain)
            continue;

        ++chainPresets;
        const auto& values = *parsed.getProperty ("values", {}).getArray();
        int chosen = 0;

        for (int slot = 0; slot < EffectStrip::FxChainParams::numSlotParams; ++slot)
        {
            // A slot stores a catalogue position plus one, and 0 means empty: 5 selects position
            // 4, while 0 becomes -1 and is skipped. Rounding comes before the subtraction, so a
            // stored 4.9999 still selects position 4.
            const int position = (int) std::lround ((double) values[slot]) - 1;

            if (position < 0)
                continue;

            ++chosen;
            EXPECT_NE (createCatalogueEffect (position), nullptr) << preset.fileName << " slot " << slot + 1;
        }

        EXPECT_GE (chosen, 3) << preset.fileName;
    }

    // Without this count the loop would pass even if no preset had the FX Chain type.
    EXPECT_EQ (chainPresets, 3);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the names must
// be unique. "FX_Big Room__Wide.ondrelfxpreset" becomes "FX_Big_Room__Wide"; two files that differ
// only in punctuation would collide.
std::string presetName (const ::testing::TestParamInfo<FactoryPreset>& info)
{
    std::string name;

    for (const char* c = info.param.fileName; *c != 0 && *c != '.'; ++c)
        name += std::isalnum ((unsigned char) *c) ? *c : '_';

    return name;
}

INSTANTIATE_TEST_SUITE_P (Resources, FactoryEffectPreset, ::testing::ValuesIn (factoryPresets), presetName);

} // namespace
} // namespace ondrel::test
