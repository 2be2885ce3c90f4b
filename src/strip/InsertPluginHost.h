#pragma once

#include "effects/framework/InsertEffect.h"
#include "plugins/PluginSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    What the insert slots ask of the plug-in host: its known list, asynchronous creation,
    the plug-in part of the insert chooser, the search panel and the state of a hosted
    plug-in. The strips reach it through insertPluginHost(); the installed host is the
    process-wide plug-in host unless a test installs its own. Message thread.
*/
class InsertPluginHost
{
public:
    virtual ~InsertPluginHost() = default;

    /** Receives the created effect (or none) and an error text, on the message thread. */
    using CreateCallback = std::function<void (std::unique_ptr<InsertEffect>, const juce::String& error)>;

    /** The error text of an id that is not in the known list. */
    static juce::String notKnownText() { return "Plug-In is not in the known list (rescan in Setup > Plug-Ins)."; }

    /** Creates the plug-in of `pluginId`; an unknown id calls back at once with none. */
    virtual void createEffectAsync (int pluginId, CreateCallback callback) = 0;

    /** Whether the id is in the known plug-in list. */
    virtual bool isKnownId (int pluginId) const = 0;
    /** Whether the id is one the insert menus list (visible effects and instruments). */
    virtual bool isVisibleId (int pluginId) const = 0;
    /** The plug-in's display name, empty when unknown. */
    virtual juce::String nameForId (int pluginId) const = 0;
    /** Puts an insert id at the front of the recent list. */
    virtual void noteRecent (int insertId) = 0;

    /** Completes an insert chooser's list: recent entries, plug-ins, searches and the
        built-in menu as the submenu "Default Plug-In" (none for an instrument slot). */
    virtual void addInsertMenuItems (juce::PopupMenu& root, bool instrumentSlot,
                                     const juce::PopupMenu* builtInMenu, int currentId) = 0;

    /** Opens the search panel for a chooser; `onPick` receives the picked insert id. */
    virtual void showSearch (juce::Component& box, std::function<void (int id)> onPick,
                             bool instrumentSlot, int index) = 0;

    /** Whether insert choosers group the built-in effects by category. */
    virtual bool groupBuiltIn() const = 0;
    /** Sets that grouping; the host keeps it with its preferences and tells its listeners. */
    virtual void setGroupBuiltIn (bool shouldGroup) = 0;
    /** Sets the plug-in part's view of the insert choosers: 0 by manufacturer, 1 by category. */
    virtual void setMenuView (int view) = 0;

    /** Replaces the built-in entries the search panel offers (a strip stores them each
        time it builds an insert chooser's list). */
    virtual void setSearchEntries (std::vector<PluginSearch::Entry>&& entries) = 0;

    //==============================================================================
    // A hosted plug-in effect.

    /** Whether the effect wraps a hosted plug-in. */
    virtual bool isHostedPlugin (const InsertEffect& effect) const { return effect.typeId() >= EffectTypeId::firstPlugin; }
    /** The plug-in's state text (empty when none). */
    virtual juce::String pluginState (InsertEffect& effect) = 0;
    /** Loads a state text into the plug-in; false when empty or not accepted. */
    virtual bool setPluginState (InsertEffect& effect, const juce::String& state) = 0;
};

/** The installed host. */
InsertPluginHost& insertPluginHost();

/** Installs a host for the strips (null: the process-wide plug-in host). It must outlive
    its installation. */
void setInsertPluginHost (InsertPluginHost* host) noexcept;

//==============================================================================
/** Shows the strips' warning alerts: title and message. Tests install a recorder. */
using InsertAlertSink = std::function<void (const juce::String& title, const juce::String& message)>;

/** Installs the alert sink (empty: an asynchronous one-button warning at the pointer). */
void setInsertAlertSink (InsertAlertSink sink);

/** Shows a warning alert with one button through the installed sink. */
void showInsertWarning (const juce::String& title, const juce::String& message);

} // namespace ondrel
