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

} // namespace ondrel::EffectUi
