#include "mixer/strips/MixerChannelImport.h"

#include "effects/framework/InsertEffect.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** An effect with a "Key Source" parameter whose range starts at `minimum`. */
class KeyedEffect final : public InsertEffect
{
public:
    explicit KeyedEffect (float minimum) : defs { { "Gain" }, { "Key Source", minimum, 6000.0f, 0.0f } }
    {
        initParamValues();
    }

    int typeId() const override { return 9; }
    juce::String name() const override { return "Keyed"; }
    int numParams() const override { return 2; }
    const ParamDef* paramDef (int i) const override { return i >= 0 && i < 2 ? &defs[i] : nullptr; }
    int keyParamIndex() const override { return keyed ? 1 : -1; }
    void remapKeySources (const std::function<int (int)>& map) override { remapped = map (ownSource); }
    void prepare (double, int) override {}
    void reset() noexcept override {}
    void process (float*, float*, int) noexcept override {}

    ParamDef defs[2];
    bool keyed = true;
    int ownSource = 0, remapped = 0;
};

const std::map<std::pair<int, int>, int> importedAux3 { { { 2, 3 }, 6 } };

TEST (ImportedEffectKeySources, KeyParameterFollowsTheImportedChannel)
{
    struct Case { float minimum; float stored; float expected; };
    const Case cases[] = {
        { 0.0f, 204.0f, 207.0f },   // Aux 3 came along as Aux 6
        { 0.0f, 203.0f, 0.0f },     // Aux 2 did not
        { 1.0f, 203.0f, 1.0f },     // ... and the range starts above 0
        { 0.0f, 5003.0f, 5003.0f }, // a bus stays
        { 0.0f, 5300.0f, 0.0f },    // a Channel Sum bus does not
        { 0.0f, 0.0f, 0.0f },       // the effect's own input
        { 0.0f, 203.6f, 207.0f },   // the nearest whole id
    };

    for (const auto& c : cases)
    {
        KeyedEffect effect (c.minimum);
        effect.setParam (1, c.stored);
        remapImportedEffectKeySources (effect, importedAux3);
        EXPECT_EQ (effect.param (1), c.expected) << c.stored;
    }
}

TEST (ImportedEffectKeySources, ExtraSourcesFollowOrBecomeUnused)
{
    KeyedEffect effect (0.0f);
    const int extras[] = { 204, 5300, 5003, 0, -1, 203, 104 };
    for (int i = 0; i < 7; ++i)
        effect.setExtraKeySource (i, extras[i]);
    effect.ownSource = 204;

    remapImportedEffectKeySources (effect, importedAux3);
    const int expected[] = { 207, -1, 5003, 0, -1, -1, -1 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (effect.extraKeySources[i], expected[i]) << i;
    EXPECT_EQ (effect.remapped, 207);

    // Without a key parameter the extra sources stay as they are.
    KeyedEffect unkeyed (0.0f);
    unkeyed.keyed = false;
    unkeyed.setExtraKeySource (0, 5300);
    remapImportedEffectKeySources (unkeyed, importedAux3);
    EXPECT_EQ (unkeyed.extraKeySources[0], 5300);
}
} // namespace
