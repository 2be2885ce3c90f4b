#pragma once

#include "effectui/PluginSeam.h"

namespace ondrel
{

//==============================================================================
/**
    The effect editors' way to the plug-in host: a hosted plug-in effect is recognised by
    its class and shown in a PluginEditorHolder; the effect window asks for its side-chain
    flag and its active editor (its state goes through the strips' state access, the
    seam's default); the FX Chain editor gets the host's recent picks and its search
    panel. The application installs it at start (EffectUi::setPluginSeam (&pluginUiSeam())).
    Message thread.
*/
class PluginUiSeam : public EffectUi::PluginSeam
{
public:
    bool isHostedPlugin (const InsertEffect& effect) const override;
    std::unique_ptr<juce::Component> createPluginEditorHolder (InsertEffect& effect) override;
    bool hasSidechain (const InsertEffect& effect) const override;
    juce::AudioProcessorEditor* activeEditor (InsertEffect& effect) override;
    std::vector<int> recentBuiltInIds() const override;
    void noteRecent (int typeId) override;
    void showSearchCallout (juce::Component* anchor, std::vector<SearchEntry> entries,
                            std::function<void (int id)> onPick) override;
};

/** The process-wide seam of the plug-in host (never destroyed). */
PluginUiSeam& pluginUiSeam();

} // namespace ondrel
