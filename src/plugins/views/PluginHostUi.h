#pragma once

#include "plugins/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

namespace ondrel
{

//==============================================================================
/**
    The plug-in host's user interface: the plug-in half of an insert slot's menu, the
    search panel over the host's plug-ins and the one plug-in manager window. It reads
    and changes the host only through the host's own calls, so the host itself holds no
    window. Message thread.
*/
class PluginHostUi
{
public:
    /** The user interface of `host`, which must outlive it. */
    explicit PluginHostUi (PluginHost& host) : pluginHost (host) {}

    /** The user interface of the process-wide host (made on the first call, never
        destroyed before the process ends). */
    static PluginHostUi& instance();

    PluginHost& host() const noexcept { return pluginHost; }

    //==============================================================================
    /** Result ids of the insert menu besides effect and plug-in ids. */
    static constexpr int searchAllId = 0x3fffff00;        ///< "Search All Plug-Ins" / "Search Instrument": search kind 0
    static constexpr int byManufacturerId = 0x3fffff01;   ///< switch row: menu view 0
    static constexpr int byCategoryId = 0x3fffff02;       ///< switch row: menu view 1
    static constexpr int groupBuiltInId = 0x3fffff03;     ///< switch row: toggles the built-in grouping
    static constexpr int searchDefaultId = 0x3fffff04;    ///< the strip's "Search Default": search kind 1
    static constexpr int searchAuId = 0x3fffff05;         ///< "Search AU": search kind 2
    static constexpr int searchVst3Id = 0x3fffff06;       ///< "Search VST3": search kind 3
    static constexpr int noPluginsHintId = -1;            ///< the disabled hint when nothing is visible

    /** Appends the plug-in half of an insert slot's menu: the search entry, the recent
        effects, `builtInMenu` (the slot's built-in effects, or null) as "Default Plug-In",
        a submenu per plug-in format grouped by category or by manufacturer (the other
        view inside it), and the "Sort plug-ins" switches. The plug-ins are the host's
        visible instruments or effects; ticks follow `currentTypeId`. With no visible
        plug-in only the built-in submenu and a disabled hint are added. The switches keep
        the host (the menu must not outlive it). */
    void addInsertMenuItems (juce::PopupMenu& menu, bool instrument, const juce::PopupMenu* builtInMenu, int currentTypeId);

    /** Shows the search panel over the host's search entries at the anchor (at the mouse
        without one) in a glass popup; `onPick` receives the picked id after the popup has
        closed. Instruments have no built-in entries, so their scope 1 becomes 0. */
    void showSearch (juce::Component* anchor, std::function<void (int id)> onPick, bool instruments, int scope);

    /** Shows the one plug-in manager window (made on first use, centred on `near` when
        given), in front with the keyboard focus; a list that could not be read is named
        at its top once. */
    void showManager (juce::Component* near);

    /** The manager window while it exists, else null. */
    juce::Component* managerWindowComponent() const noexcept { return managerWindow.getComponent(); }

private:
    juce::PopupMenu formatMenuBody (const std::set<int>& shown, const juce::String& format, bool byCategory,
                                    bool withSearch, bool instrument, int currentTypeId) const;

    PluginHost& pluginHost;
    juce::Component::SafePointer<juce::Component> managerWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostUi)
};

} // namespace ondrel
