#include "effectui/PluginSeam.h"

namespace ondrel::EffectUi
{

namespace
{
PluginSeam*& installedSeam() noexcept
{
    static PluginSeam* seam = nullptr;
    return seam;
}
} // namespace

bool PluginSeam::isHostedPlugin (const InsertEffect&) const
{
    return false;
}

std::unique_ptr<juce::Component> PluginSeam::createPluginEditorHolder (InsertEffect&)
{
    return nullptr;
}

juce::String PluginSeam::pluginState (InsertEffect& effect)
{
    if (auto& read = pluginStateAccess().read)
        return read (effect);

    return {};
}

bool PluginSeam::setPluginState (InsertEffect& effect, const juce::String& state)
{
    if (state.isEmpty())
        return false;

    if (auto& write = pluginStateAccess().write)
        return write (effect, state);

    return false;
}

bool PluginSeam::hasSidechain (const InsertEffect&) const
{
    return false;
}

juce::AudioProcessorEditor* PluginSeam::activeEditor (InsertEffect&)
{
    return nullptr;
}

std::vector<int> PluginSeam::recentBuiltInIds() const
{
    return {};
}

void PluginSeam::noteRecent (int) {}

void PluginSeam::showSearchCallout (juce::Component*, std::vector<SearchEntry>, std::function<void (int)>) {}

PluginSeam& pluginSeam() noexcept
{
    static PluginSeam none;
    auto* seam = installedSeam();
    return seam != nullptr ? *seam : none;
}

void setPluginSeam (PluginSeam* seam) noexcept
{
    installedSeam() = seam;
}

PluginStateAccess& pluginStateAccess()
{
    static PluginStateAccess access;
    return access;
}

} // namespace ondrel::EffectUi
