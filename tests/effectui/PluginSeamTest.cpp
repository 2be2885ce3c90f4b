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

TEST (PluginSeamDefaults, StateCallsGoThroughTheInstalledStateAccess)
{
    HostedStandIn effect;
    std::vector<juce::String> written;
    auto& access = EffectUi::pluginStateAccess();
    const auto saved = access;
    access.read = [] (InsertEffect& e) { return "state of " + e.name(); };
    access.write = [&written] (InsertEffect&, const juce::String& text)
    {
        written.push_back (text);
        return text != "refused";
    };

    auto& seam = EffectUi::pluginSeam();
    EXPECT_EQ (seam.pluginState (effect), "state of Fake Synth");
    EXPECT_TRUE (seam.setPluginState (effect, "abc"));
    EXPECT_FALSE (seam.setPluginState (effect, "refused"));
    EXPECT_FALSE (seam.setPluginState (effect, ""));   // an empty text never reaches the plug-in
    EXPECT_EQ (written, (std::vector<juce::String> { "abc", "refused" }));

    access = saved;
}

} // namespace
} // namespace ondrel::test
