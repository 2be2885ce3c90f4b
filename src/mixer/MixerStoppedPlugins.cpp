// The start's question about plug-ins that stopped the program: a crash guard record that
// a run which no longer runs left behind names a plug-in whose step never returned. The
// plug-ins the records name are asked about one by one; those that were only in use when
// it stopped, with none of them known to be the cause, together and after them.
#include "core/Translation.h"
#include "mixer/MainComponent.h"
#include "mixer/MixerAlerts.h"
#include "plugins/PluginHangRestart.h"
#include "plugins/PluginHost.h"

namespace ondrel
{

void MainComponent::openFirstDocumentAfterStoppedPlugins()
{
    // The program started itself again after a plug-in stopped answering: that one is kept
    // off without a question (its records are the only ones its run left), and the window
    // says so once.
    if (const auto hung = pluginHangRestart::takeHungPlugin(); hung.identifier.isNotEmpty())
    {
        PluginHost::instance().keepOff (hung.identifier);
        PluginHost::instance().crashGuard().forgetLeftBehind();
        const auto notice = juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (translate ("Plug-In"))
                                .withMessage (translate ("The plug-in {1} stopped answering, so Ondrel Quen started again with "
                                                         "the project and keeps the plug-in off. Switch it on in Setup > "
                                                         "Plug-Ins to load it again.", hung.name))
                                .withButton (translate ("OK"))
                                .withAssociatedComponent (this);
        const juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe, notice]
        {
            if (auto* mixer = safe.getComponent())
                presentAlert (*mixer, notice, nullptr, false);
        });
        openFirstDocument();
        return;
    }

    std::vector<std::pair<juce::String, juce::String>> stopped;
    size_t named = 0;

    // The named ones come first.
    for (const auto& record : PluginHost::instance().crashGuard().leftBehind())
    {
        stopped.emplace_back (record.identifier, record.name);

        if (! record.uncertain)
            ++named;
    }

    if (stopped.empty())
    {
        openFirstDocument();
        return;
    }

    // Asked once the mixer is made, before any document loads the plug-in again.
    const juce::Component::SafePointer<MainComponent> safe (this);
    juce::MessageManager::callAsync ([safe, stopped = std::move (stopped), named]() mutable
    {
        if (auto* mixer = safe.getComponent())
            mixer->askAboutStoppedPlugin (std::move (stopped), 0, named);
    });
}

void MainComponent::askAboutStoppedPlugin (std::vector<std::pair<juce::String, juce::String>> plugins, size_t index,
                                           size_t named)
{
    if (index >= plugins.size())
    {
        PluginHost::instance().crashGuard().forgetLeftBehind();
        openFirstDocument();
        return;
    }

    const juce::Component::SafePointer<MainComponent> safe (this);

    if (index >= named)
    {
        juce::StringArray names;

        for (size_t i = index; i < plugins.size(); ++i)
            names.add (plugins[i].second);

        const auto together = juce::MessageBoxOptions()
                                  .withIconType (juce::MessageBoxIconType::WarningIcon)
                                  .withTitle (translate ("Plug-In"))
                                  .withMessage (translate ("Ondrel Quen stopped the last time while these plug-ins were in "
                                                           "use: {1}. It is not known which one caused it. Load them again?",
                                                           names.joinIntoString (", ")))
                                  .withButton (translate ("Load"))
                                  .withButton (translate ("Keep them off"))
                                  .withAssociatedComponent (this);

        presentAlert (*this, together, [safe, plugins, index, named] (int result) mutable
        {
            const auto end = plugins.size();

            if (result != 1)
                for (size_t i = index; i < end; ++i)
                    PluginHost::instance().keepOff (plugins[i].first);

            if (auto* mixer = safe.getComponent())
                mixer->askAboutStoppedPlugin (std::move (plugins), end, named);
        }, false);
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

    presentAlert (*this, options, [safe, plugins, index, named] (int result) mutable
    {
        // "Load" is the first button; "Keep it off" (and a closed box) leave it off.
        if (result != 1)
            PluginHost::instance().keepOff (plugins[index].first);

        if (auto* mixer = safe.getComponent())
            mixer->askAboutStoppedPlugin (std::move (plugins), index + 1, named);
    }, false);
}

} // namespace ondrel
