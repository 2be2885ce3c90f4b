/*
 * Answers the effect editors' questions about an insert effect by testing whether its class is
 * HostedPluginEffect, and forwards recent picks and searches to the plug-in host. An effect of
 * another class is no error: it yields false or null. The object holds no state of its own, so one
 * shared instance serves all callers.
 */
#include "plugins/views/PluginUiSeam.h"

#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/views/PluginEditorHolder.h"
#include "plugins/views/SearchPanel.h"

namespace ondrel
{

bool PluginUiSeam::isHostedPlugin (const InsertEffect& effect) const
{
    return dynamic_cast<const HostedPluginEffect*> (&effect) != nullptr;
}

std::unique_ptr<juce::Component> PluginUiSeam::createPluginEditorHolder (InsertEffect& effect)
{
    // The namespace is spelled out because this method hides the free function of the same name.
    if (auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect))
        return ondrel::createPluginEditorHolder (*hosted);

    return nullptr;
}

bool PluginUiSeam::hasSidechain (const InsertEffect& effect) const
{
    const auto* hosted = dynamic_cast<const HostedPluginEffect*> (&effect);
    return hosted != nullptr && hosted->hasSideChain();
}

juce::AudioProcessorEditor* PluginUiSeam::activeEditor (InsertEffect& effect)
{
    auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect);
    return hosted != nullptr ? hosted->plugin().getActiveEditor() : nullptr;
}

std::vector<int> PluginUiSeam::recentBuiltInIds() const
{
    return PluginHost::instance().recentBuiltInIds();
}

void PluginUiSeam::noteRecent (int typeId)
{
    PluginHost::instance().noteRecent (typeId);
}

void PluginUiSeam::showSearchCallout (juce::Component* anchor, std::vector<SearchEntry> entries,
                                      std::function<void (int)> onPick)
{
    std::vector<PluginSearch::Entry> shown;
    shown.reserve (entries.size());

    // Strings are moved out, which is fine as the entries were passed by value.
    for (auto& e : entries)
        shown.push_back ({ e.id, std::move (e.name), std::move (e.maker), std::move (e.category), e.kind });

    showPluginSearchCallout (anchor, std::move (shown), std::move (onPick));
}

PluginUiSeam& pluginUiSeam()
{
    static PluginUiSeam seam;
    return seam;
}

} // namespace ondrel
