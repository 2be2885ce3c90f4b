#include "strip/InsertPluginHost.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginStatePool.h"
#include "plugins/views/PluginHostUi.h"
#include "strip/StripCapture.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
/** The strips' view of the process-wide plug-in host: a thin forwarder. */
class ProcessPluginHost final : public InsertPluginHost
{
public:
    static PluginHost& host() { return PluginHost::instance(); }

    void createEffectAsync (int pluginId, CreateCallback callback) override
    {
        host().createEffectAsync (pluginId, [callback = std::move (callback)] (std::unique_ptr<InsertEffect> effect, juce::String error)
        {
            if (callback)
                callback (std::move (effect), error);
        });
    }

    bool isKnownId (int pluginId) const override { return host().isKnownId (pluginId); }
    bool isVisibleId (int pluginId) const override { return host().isVisibleId (pluginId); }
    juce::String nameForId (int pluginId) const override { return host().nameForId (pluginId); }
    void noteRecent (int insertId) override { host().noteRecent (insertId); }

    void addInsertMenuItems (juce::PopupMenu& root, bool instrumentSlot, const juce::PopupMenu* builtInMenu,
                             int currentId) override
    {
        PluginHostUi::instance().addInsertMenuItems (root, instrumentSlot, builtInMenu, currentId);
    }

    void showSearch (juce::Component& box, std::function<void (int)> onPick, bool instrumentSlot, int index) override
    {
        PluginHostUi::instance().showSearch (&box, std::move (onPick), instrumentSlot, index);
    }

    void setSearchEntries (std::vector<PluginSearch::Entry>&& entries) override
    {
        host().setSearchEntries (std::move (entries));
    }

    bool groupBuiltIn() const override { return host().groupBuiltIn(); }
    void setGroupBuiltIn (bool shouldGroup) override { host().setGroupBuiltIn (shouldGroup); }
    void setMenuView (int view) override { host().setMenuView (view); }

    bool isHostedPlugin (const InsertEffect& effect) const override
    {
        return dynamic_cast<const HostedPluginEffect*> (&effect) != nullptr;
    }

    juce::String pluginState (InsertEffect& effect) override
    {
        auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect);

        if (hosted == nullptr)
            return {};

        // What goes into files is the state as it is now: a parameter the plug-in changed
        // without a gesture does not count as an edit, so the cached text may be older.
        return keepPluginStateInline() ? hosted->getState() : hosted->currentState();
    }

    bool setPluginState (InsertEffect& effect, const juce::String& state) override
    {
        auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect);
        return hosted != nullptr && hosted->setState (resolvePluginState (state));
    }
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
