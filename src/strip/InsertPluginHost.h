#pragma once

#include "effects/framework/InsertEffect.h"
#include "effectui/PluginSeam.h"
#include "plugins/PluginSearch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The strips' one seam onto the plug-in host: what the effect windows ask of it (the
    effect editors' seam, which this one extends: a hosted plug-in by its class, its
    editor, state, side-chain flag and recent picks) and what only the insert slots ask:
    its known list, asynchronous creation, the plug-in part of the insert chooser, the
    search panel and the chooser's preferences. A plug-in's name comes from the effect
    registry, like every effect's. The strips reach it through insertPluginHost(); the
    installed host is the process-wide plug-in host unless a test installs its own.
    Message thread.
*/
class InsertPluginHost : public EffectUi::PluginSeam
{
public:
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
    /** Whether the plug-in is kept off after it stopped the program: no slot loads it. */
    virtual bool isKeptOff (int /*pluginId*/) const { return false; }
    /** Where a known plug-in's file was when it is gone now; empty otherwise. */
    virtual juce::String missingFileOf (int /*pluginId*/) const { return {}; }

    /** Receives the prepared effect. */
    using PrepareCallback = std::function<void (std::unique_ptr<InsertEffect>)>;

    /** Prepares a new effect for a slot at this rate and block and hands it on, at once or
        later on the message thread. Default: prepared at once. */
    virtual void prepareEffectAsync (std::unique_ptr<InsertEffect> effect, double sampleRate, int blockSize,
                                     PrepareCallback done);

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
};

/** The installed host. */
InsertPluginHost& insertPluginHost();

/** Installs a host for the strips (null: the process-wide plug-in host). It must outlive
    its installation. The effect windows' seam is installed apart
    (EffectUi::setPluginSeam). */
void setInsertPluginHost (InsertPluginHost* host) noexcept;

//==============================================================================
/** Shows the strips' warning alerts: title and message. Tests install a recorder. */
using InsertAlertSink = std::function<void (const juce::String& title, const juce::String& message)>;

/** Installs the alert sink (empty: the warnings are gathered into boxes, below). */
void setInsertAlertSink (InsertAlertSink sink);

/** Shows a warning box with one button: the title, the message and a component over whose
    window it is centred (none: the pointer's). Tests install a recorder; empty restores
    the asynchronous box of showAlertOverWindow. */
using InsertAlertBox = std::function<void (const juce::String& title, const juce::String& message, juce::Component* over)>;
void setInsertAlertBox (InsertAlertBox box);

/** How long warnings are gathered into one box (ms): the slots of a project that loads at
    a start finish their loads one after another. */
constexpr int insertWarningGatherMs = 250;

/** A warning with one button through the installed sink. Without a sink, the warnings of
    the next insertWarningGatherMs come as one box listing them (each text once), centred
    over the window of the first `over` given, once that window shows (at most 20 s
    later). */
void showInsertWarning (const juce::String& title, const juce::String& message, juce::Component* over = nullptr);

} // namespace ondrel
