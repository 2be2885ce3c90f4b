/*
 * Supplies the fallback answers (false, null or empty) and keeps one program-wide pointer to the
 * seam in use. setPluginSeam replaces the pointer and pluginSeam reads it at each call, so a
 * reference kept across an installation still names the earlier seam.
 */
#include "effectui/PluginSeam.h"

namespace ondrel::EffectUi
{

namespace
{
// The static sits inside a function so that it is ready whenever it is first asked for, even
// during another file's start-up.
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

juce::String PluginSeam::pluginState (InsertEffect&)
{
    return {};
}

bool PluginSeam::setPluginState (InsertEffect&, const juce::String&)
{
    return false;
}

bool PluginSeam::hasSidechain (const InsertEffect&) const
{
    return false;
}

bool PluginSeam::hasUnusableSidechain (const InsertEffect&) const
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

} // namespace ondrel::EffectUi
