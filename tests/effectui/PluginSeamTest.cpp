/*
 * Checks that pluginSeam(), with nothing installed by this test, answers queries about an effect
 * with false, null or empty text and refuses a state, so callers must handle those answers.
 */
#include "effectui/PluginSeam.h"

#include "EffectWindowTestSupport.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{

TEST (PluginSeamDefaults, TheDoNothingSeamKnowsNoPlugin)
{
    HostedStandIn effect (true);
    auto& seam = EffectUi::pluginSeam();
    EXPECT_FALSE (seam.isHostedPlugin (effect));
    EXPECT_EQ (seam.createPluginEditorHolder (effect), nullptr);
    EXPECT_FALSE (seam.hasSidechain (effect));
    EXPECT_EQ (seam.activeEditor (effect), nullptr);
    EXPECT_EQ (seam.pluginState (effect), "");
    EXPECT_FALSE (seam.setPluginState (effect, "abc"));
}

} // namespace
} // namespace ondrel::test
