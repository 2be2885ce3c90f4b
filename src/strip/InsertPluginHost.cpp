#include "strip/InsertPluginHost.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "plugins/PluginHost.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
/** The strips' view of the process-wide plug-in host. The host lists no plug-ins yet, so
    every plug-in id is unknown: its creation fails at once with the host's text. */
class ProcessPluginHost final : public InsertPluginHost
{
public:
    void createEffectAsync (int pluginId, CreateCallback callback) override
    {
        juce::String error;

        if (auto& hooks = pluginEffectHooks(); hooks.create && isKnownId (pluginId))
        {
            auto effect = hooks.create (pluginId, error);
            callback (std::move (effect), error);
            return;
        }

        callback (nullptr, notKnownText());
    }

    bool isKnownId (int) const override { return PluginHost::instance().numKnownPlugins() > 0; }
    bool isVisibleId (int) const override { return false; }

    juce::String nameForId (int pluginId) const override
    {
        if (auto& hooks = pluginEffectHooks(); hooks.nameForId)
            return hooks.nameForId (pluginId);

        return {};
    }

    void noteRecent (int) override {}

    void addInsertMenuItems (juce::PopupMenu& root, bool, const juce::PopupMenu* builtInMenu, int currentId) override
    {
        if (builtInMenu != nullptr)
            root.addSubMenu (translate ("Default Plug-In"), *builtInMenu, true, nullptr,
                             currentId > 1 && currentId < EffectTypeId::firstPlugin);
    }

    void showSearch (juce::Component&, std::function<void (int)>, bool, int) override {}

    bool groupBuiltIn() const override { return PluginHost::instance().groupBuiltIn; }

    void setGroupBuiltIn (bool shouldGroup) override
    {
        auto& host = PluginHost::instance();
        host.groupBuiltIn = shouldGroup;
        host.sendChangeMessage();
    }

    void setMenuView (int view) override
    {
        auto& host = PluginHost::instance();
        host.menuView = juce::jlimit (0, 1, view);
        host.sendChangeMessage();
    }

    juce::String pluginState (InsertEffect&) override { return {}; }
    bool setPluginState (InsertEffect&, const juce::String&) override { return false; }
};

InsertPluginHost*& installedHost() noexcept
{
    static InsertPluginHost* host = nullptr;
    return host;
}

InsertAlertSink& alertSink()
{
    static InsertAlertSink sink;
    return sink;
}
} // namespace

InsertPluginHost& insertPluginHost()
{
    if (auto* host = installedHost())
        return *host;

    static ProcessPluginHost processHost;
    return processHost;
}

void setInsertPluginHost (InsertPluginHost* host) noexcept
{
    installedHost() = host;
}

void setInsertAlertSink (InsertAlertSink sink)
{
    alertSink() = std::move (sink);
}

void showInsertWarning (const juce::String& title, const juce::String& message)
{
    if (auto& sink = alertSink())
    {
        sink (title, message);
        return;
    }

    showAlertAtPointer (juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::WarningIcon)
                            .withTitle (title)
                            .withMessage (message)
                            .withButton (translate ("OK")),
                        nullptr);
}

} // namespace ondrel
