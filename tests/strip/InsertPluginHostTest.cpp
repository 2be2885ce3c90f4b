/*
 * Checks the process-wide plug-in host against hosted effects wrapped round fake plug-in
 * instances, with a built-in fake as the counterexample. The tests cover which editor the factory
 * makes, whether a side-chain is recognised from the bus layout, and how state passes through as
 * text. The host and the effect windows' seam outlive a single test, so a test that installs the
 * seam also removes it.
 */
#include "strip/InsertPluginHost.h"

#include "FakePluginInstance.h"
#include "InsertTestSupport.h"

#include "effectui/CreateCustomEditor.h"
#include "effectui/GenericEffectEditor.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginStateText.h"
#include "plugins/views/PluginEditorHolder.h"

#include <gtest/gtest.h>

namespace ondrel::test
{
namespace
{
// Wraps a stereo fake whose editor has the given size and hands ownership to the caller. A refused
// layout is reported here, before a later check fails for a less obvious reason.
std::unique_ptr<HostedPluginEffect> processHostEffect (int editorWidth, int editorHeight)
{
    auto effect = std::make_unique<HostedPluginEffect> (FakePluginInstance::stereoEffectWithEditor (editorWidth, editorHeight),
                                                        0x40000123, false);
    EXPECT_TRUE (effect->layoutOk());
    return effect;
}

// The process-wide host is the strips' seam and, installed by the application, the effect
// windows' one: these tests use it as both.

TEST (ProcessPluginHost, GivesTheHolderToTheEditorFactoryForHostedPlugInsOnly)
{
    auto effect = processHostEffect (400, 300);
    auto& seam = insertPluginHost();
    EXPECT_TRUE (seam.isHostedPlugin (*effect));

    FakeInsert builtIn (5, "Reverb");
    EXPECT_FALSE (seam.isHostedPlugin (builtIn));
    EXPECT_EQ (seam.createPluginEditorHolder (builtIn), nullptr);

    EffectUi::setPluginSeam (&seam);
    auto editor = createCustomEditor (*effect);
    // The seam is needed just while the factory chooses an editor. It is cleared at once so that
    // neither the second call below nor another test finds it installed.
    EffectUi::setPluginSeam (nullptr);

    auto* holder = dynamic_cast<PluginEditorHolder*> (editor.get());
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (holder->getWidth(), 400);
    EXPECT_EQ (holder->getHeight(), 300);

    // The effect window follows the plug-in's active editor while the holder shows it.
    EXPECT_EQ (seam.activeEditor (*effect), &holder->getEditor());
    EXPECT_FALSE (seam.hasSidechain (*effect));

    // Without the seam the hosted effect is not recognised and gets the generic editor.
    editor.reset();
    // The host must forget an editor once its holder is destroyed, or the caller would get a
    // dangling pointer.
    EXPECT_EQ (seam.activeEditor (*effect), nullptr);
    auto generic = createCustomEditor (*effect);
    EXPECT_NE (dynamic_cast<GenericEffectEditor*> (generic.get()), nullptr);
}

TEST (ProcessPluginHost, TellsAPlugInsSideChainFromItsLayout)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    FakePluginInstance::BusesProperties buses;
    buses.addBus (true, "In", stereo, true);
    buses.addBus (true, "Key", stereo, true);
    buses.addBus (false, "Out", stereo, true);
    // Accepts a layout only if the second input is present and stereo, so the key bus stays
    // enabled when the effect negotiates its layout.
    auto keyed = std::make_unique<FakePluginInstance> (buses, [stereo] (const juce::AudioProcessor::BusesLayout& l)
    {
        return l.getMainInputChannelSet() == stereo && l.getMainOutputChannelSet() == stereo
               && l.inputBuses.size() == 2 && l.inputBuses[1] == stereo;
    });
    HostedPluginEffect effect (std::move (keyed), 0x40000124, false);
    ASSERT_TRUE (effect.layoutOk());

    auto& seam = insertPluginHost();
    EXPECT_TRUE (seam.hasSidechain (effect));
    // No holder was made for this effect, so it has no active editor.
    EXPECT_EQ (seam.activeEditor (effect), nullptr);
}

TEST (ProcessPluginHost, ReadsAndWritesAHostedPlugInsStateAndLetsNoEmptyTextThrough)
{
    auto effect = processHostEffect (0, 0);
    auto& plugin = static_cast<FakePluginInstance&> (effect->plugin());
    auto& seam = insertPluginHost();

    juce::MemoryBlock bytes ("abcdef", 6);
    const auto text = pluginStateToText (bytes);
    EXPECT_TRUE (seam.setPluginState (*effect, text));
    EXPECT_EQ (plugin.state, bytes);
    EXPECT_EQ (seam.pluginState (*effect), text);

    // The load count shows that a refused text never reaches the plug-in; comparing the state
    // alone would miss a reload of the same bytes.
    const auto loads = plugin.stateLoads;
    EXPECT_FALSE (seam.setPluginState (*effect, {}));
    EXPECT_FALSE (seam.setPluginState (*effect, "not a state"));
    EXPECT_EQ (plugin.stateLoads, loads);
    EXPECT_EQ (plugin.state, bytes);

    FakeInsert builtIn (5, "Reverb");
    EXPECT_EQ (seam.pluginState (builtIn), "");
    // The text is valid for a hosted plug-in, so the refusal here comes from the kind of effect.
    EXPECT_FALSE (seam.setPluginState (builtIn, text));
}

} // namespace
} // namespace ondrel::test
