/*
 * Passes what the strips ask about plug-ins to the process-wide host and its user interface,
 * unless another host is installed, and shows the strips' warnings. Questions about a given effect
 * first test its class and answer false, null or empty for one that is not hosted. A warning goes
 * straight to an installed sink; without one it joins a shared record, which a timer later empties
 * into a single box. The host pointer, sink, box and record are function-local statics without a
 * lock, so they rely on message thread use.
 */
#include "strip/InsertPluginHost.h"

#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginStatePool.h"
#include "plugins/views/PluginEditorHolder.h"
#include "plugins/views/PluginHostUi.h"
#include "plugins/views/SearchPanel.h"
#include "strip/StripCapture.h"
#include "ui/WindowPlacement.h"

namespace ondrel
{

namespace
{
/** The strips' and the effect windows' view of the process-wide plug-in host: a thin
    forwarder to the host and its user interface. A hosted plug-in is known by its class. */
class ProcessPluginHost final : public InsertPluginHost
{
public:
    static PluginHost& host() { return PluginHost::instance(); }

    void createEffectAsync (int pluginId, CreateCallback callback) override
    {
        // The wrapper allows an empty callback: the effect is then destroyed when the lambda
        // returns.
        host().createEffectAsync (pluginId, [callback = std::move (callback)] (std::unique_ptr<InsertEffect> effect, juce::String error)
        {
            if (callback)
                callback (std::move (effect), error);
        });
    }

    bool isKnownId (int pluginId) const override { return host().isKnownId (pluginId); }
    bool isVisibleId (int pluginId) const override { return host().isVisibleId (pluginId); }
    std::vector<int> recentBuiltInIds() const override { return host().recentBuiltInIds(); }
    bool isKeptOff (int pluginId) const override { return host().isKeptOffId (pluginId); }
    juce::String missingFileOf (int pluginId) const override { return host().missingFileOf (pluginId); }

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

    void showSearchCallout (juce::Component* anchor, std::vector<SearchEntry> entries,
                            std::function<void (int)> onPick) override
    {
        // The panel has its own entry type, so the entries are rebuilt field by field. The list
        // was taken by value, so its texts can be moved out.
        std::vector<PluginSearch::Entry> shown;
        shown.reserve (entries.size());

        for (auto& e : entries)
            shown.push_back ({ e.id, std::move (e.name), std::move (e.maker), std::move (e.category), e.kind });

        showPluginSearchCallout (anchor, std::move (shown), std::move (onPick));
    }

    void setSearchEntries (std::vector<PluginSearch::Entry>&& entries) override
    {
        host().setSearchEntries (std::move (entries));
    }

    bool groupBuiltIn() const override { return host().groupBuiltIn(); }
    void setGroupBuiltIn (bool shouldGroup) override { host().setGroupBuiltIn (shouldGroup); }
    void setMenuView (int view) override { host().setMenuView (view); }

    //==============================================================================
    bool isHostedPlugin (const InsertEffect& effect) const override
    {
        return dynamic_cast<const HostedPluginEffect*> (&effect) != nullptr;
    }

    std::unique_ptr<juce::Component> createPluginEditorHolder (InsertEffect& effect) override
    {
        // The namespace is spelled out because this method's own name hides the free function.
        if (auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect))
            return ondrel::createPluginEditorHolder (*hosted);

        return nullptr;
    }

    bool hasSidechain (const InsertEffect& effect) const override
    {
        const auto* hosted = dynamic_cast<const HostedPluginEffect*> (&effect);
        return hosted != nullptr && hosted->hasSideChain();
    }

    bool hasUnusableSidechain (const InsertEffect& effect) const override
    {
        const auto* hosted = dynamic_cast<const HostedPluginEffect*> (&effect);
        return hosted != nullptr && hosted->keyInputUnusable();
    }

    // Null has two meanings here: the effect is not a hosted plug-in, or its plug-in has no editor
    // open.
    juce::AudioProcessorEditor* activeEditor (InsertEffect& effect) override
    {
        auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect);
        return hosted != nullptr ? hosted->plugin().getActiveEditor() : nullptr;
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
        // An empty text never reaches the plug-in.
        auto* hosted = dynamic_cast<HostedPluginEffect*> (&effect);
        // The tests run left to right, so the text is resolved only for a hosted plug-in and a
        // non-empty text. The result is true only when the plug-in's setState reports success.
        return hosted != nullptr && state.isNotEmpty() && hosted->setState (resolvePluginState (state));
    }
};

InsertPluginHost*& installedHost() noexcept
{
    // Not owned; null selects the process-wide host.
    static InsertPluginHost* host = nullptr;
    return host;
}

InsertAlertSink& alertSink()
{
    static InsertAlertSink sink;
    return sink;
}

InsertAlertBox& alertBox()
{
    static InsertAlertBox box;
    return box;
}

/** The warnings waiting for their box. */
struct GatheredWarnings
{
    juce::String title;
    juce::StringArray messages;
    // Becomes null by itself when the component is deleted during the wait.
    juce::Component::SafePointer<juce::Component> over;
    // True from the first warning until the record is taken for its box, so that one timer chain
    // runs per batch.
    bool due = false;
};

GatheredWarnings& gatheredWarnings()
{
    static GatheredWarnings gathered;
    return gathered;
}

/** Texts of one box at most; the rest are counted. */
constexpr int warningsShown = 8;
/** How long a box waits for the window it goes over to show (a start's main window). */
constexpr int longestWindowWaitMs = 20000;

// Shows the gathered box or puts it off by another interval. The waited time travels as the
// argument from one timer call to the next, so nothing has to be reset between batches.
void showGatheredWarnings (int waitedMs)
{
    // At a start the slots load before the main window shows: the box waits for it, and
    // what comes meanwhile joins it.
    const auto* over = gatheredWarnings().over.getComponent();
    // Null when no component was given or it has been deleted; the box then does not wait.
    const auto* window = over != nullptr ? over->getTopLevelComponent() : nullptr;

    // With checks every 250 ms, a call at 19750 still waits and the one at 20000 goes on, even if
    // the window is still hidden.
    if (window != nullptr && ! (window->isOnDesktop() && window->isShowing()) && waitedMs < longestWindowWaitMs)
    {
        juce::Timer::callAfterDelay (insertWarningGatherMs, [waitedMs] { showGatheredWarnings (waitedMs + insertWarningGatherMs); });
        return;
    }

    // Takes the batch and resets the record, including its due flag, before the box opens. A
    // warning that comes while the box is up therefore starts a new batch with its own timer.
    auto gathered = std::exchange (gatheredWarnings(), {});

    if (gathered.messages.isEmpty())
        return;

    juce::StringArray shown;

    for (int i = 0; i < gathered.messages.size() && i < warningsShown; ++i)
        shown.add (gathered.messages[i]);

    // With 11 gathered texts, 8 are shown and this line counts the other 3.
    if (gathered.messages.size() > warningsShown)
        shown.add (translate ("{1} more plug-in warnings are not shown.", juce::String (gathered.messages.size() - warningsShown)));

    const auto message = shown.joinIntoString ("\n\n");

    if (auto& box = alertBox())
    {
        box (gathered.title, message, gathered.over.getComponent());
        return;
    }

    showAlertOverWindow (juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (gathered.title)
                             .withMessage (message)
                             .withButton (translate ("OK"))
                             .withAssociatedComponent (gathered.over.getComponent()),
                         nullptr);
}
} // namespace

void InsertPluginHost::prepareEffectAsync (std::unique_ptr<InsertEffect> effect, double sampleRate, int blockSize,
                                           PrepareCallback done)
{
    // Runs on the calling thread and finishes before the effect is handed on. A null effect skips
    // it but still reaches the callback, so the caller hears back either way.
    if (effect != nullptr)
        effect->prepare (sampleRate, blockSize);

    if (done)
        done (std::move (effect));
}

InsertPluginHost& insertPluginHost()
{
    // Looked up at each call, so a newly installed host takes effect at the next one. The
    // process-wide forwarder is created only when first needed.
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

void setInsertAlertBox (InsertAlertBox box)
{
    alertBox() = std::move (box);
}

void showInsertWarning (const juce::String& title, const juce::String& message, juce::Component* over)
{
    // The sink gets each warning at once, repeated texts included, and is not told the component.
    if (auto& sink = alertSink())
    {
        sink (title, message);
        return;
    }

    auto& gathered = gatheredWarnings();
    // The box has a single title, so the latest warning's title replaces the earlier ones.
    gathered.title = title;
    gathered.messages.addIfNotAlreadyThere (message);

    // The first component keeps its place while it lives; once it is deleted, the next warning's
    // component takes over.
    if (gathered.over == nullptr)
        gathered.over = over;

    // The exchange sets the flag and returns its old value, so only the first warning of a batch
    // starts the timer.
    if (! std::exchange (gathered.due, true))
        juce::Timer::callAfterDelay (insertWarningGatherMs, [] { showGatheredWarnings (0); });
}

} // namespace ondrel
