// The start's question about plug-ins that stopped the program: a crash guard record that
// a run which no longer runs left behind names a plug-in whose step never returned.
#include "core/Translation.h"
#include "mixer/MainComponent.h"
#include "mixer/MixerAlerts.h"
#include "plugins/PluginHost.h"

namespace ondrel
{

void MainComponent::openFirstDocumentAfterStoppedPlugins()
{
    std::vector<std::pair<juce::String, juce::String>> stopped;

    for (const auto& record : PluginHost::instance().crashGuard().leftBehind())
        stopped.emplace_back (record.identifier, record.name);

    if (stopped.empty())
    {
        openFirstDocument();
        return;
    }

    // Asked once the mixer is made, before any document loads the plug-in again.
    const juce::Component::SafePointer<MainComponent> safe (this);
    juce::MessageManager::callAsync ([safe, stopped = std::move (stopped)]() mutable
    {
        if (auto* mixer = safe.getComponent())
            mixer->askAboutStoppedPlugin (std::move (stopped), 0);
    });
}

void MainComponent::askAboutStoppedPlugin (std::vector<std::pair<juce::String, juce::String>> plugins, size_t index)
{
    if (index >= plugins.size())
    {
        PluginHost::instance().crashGuard().forgetLeftBehind();
        openFirstDocument();
        return;
    }

    const auto& name = plugins[index].second;
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (translate ("Plug-In"))
                             .withMessage (translate ("The plug-in {1} stopped Ondrel Quen the last time it was used. "
                                                      "Load it again?", name))
                             .withButton (translate ("Load"))
                             .withButton (translate ("Keep it off"))
                             .withAssociatedComponent (this);

    const juce::Component::SafePointer<MainComponent> safe (this);
    presentAlert (*this, options, [safe, plugins, index] (int result) mutable
    {
        // "Load" is the first button; "Keep it off" (and a closed box) leave it off.
        if (result != 1)
            PluginHost::instance().keepOff (plugins[index].first);

        if (auto* mixer = safe.getComponent())
            mixer->askAboutStoppedPlugin (std::move (plugins), index + 1);
    }, false);
}

} // namespace ondrel
