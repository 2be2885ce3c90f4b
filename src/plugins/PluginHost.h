#pragma once

#include "effects/framework/InsertEffect.h"
#include "plugins/PluginCrashGuard.h"
#include "plugins/PluginIds.h"
#include "plugins/PluginPrefs.h"
#include "plugins/PluginSearch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The one process-wide object through which the mixer knows its VST3 plug-ins.

    It owns the known-plug-in list (what scans found, and the files that failed), gives
    every known plug-in its type id (PluginIds), decides which are visible in the menus
    and the search (format filter, format preference, switched-off plug-ins), keeps the
    user's plug-in preferences (PluginPrefs) and makes hosted plug-in effects.

    Files, in folder() (<XDG_CONFIG_HOME>/Ondrel, made when missing):
      "KnownPlugins.xml"  the framework's known-plug-in XML, rewritten on every change of
                          the list
      "PluginPrefs.xml"   the preferences, rewritten by every setter; read back at load
      "PluginsInProgress-<process id>.xml"  the crash guard's records (PluginCrashGuard)
    A file that cannot be read is kept as "KnownPlugins.unreadable.xml" /
    "PluginPrefs.unreadable.xml" before anything is written, and the host starts with an
    empty list or the default preferences (listProblem() says so once for the list).

    A scan may add to the list from any thread (the manager scans on a pool thread): the
    host reads the list only through copies made under the list's lock and rebuilds its
    ids and visible sets on the list's change message, on the message thread; then it
    sends its own (asynchronous, coalesced) change message. Its listeners hear of every
    change of ids, visible sets and preferences that way.

    Everything here is a message-thread call except instance(). The audio thread never
    touches the host: a hosted effect holds its own plug-in instance.
*/
class PluginHost : public juce::ChangeBroadcaster, private juce::ChangeListener
{
public:
    /** Where a host keeps its files and what scans its plug-ins. */
    struct Options
    {
        juce::File folder;               ///< the files' folder; empty: <XDG_CONFIG_HOME>/Ondrel, looked up at each use
        juce::File scanWorkerProgram;    ///< the scan worker; empty: this program
        int scanWaits = 601;             ///< 50 ms steps a file may take in the worker
        int answerLimitMs = 10000;       ///< how long a call into a plug-in may take before the
                                         ///< watchdog records it (and, on the message thread,
                                         ///< calls the guard's stuck action)
        bool guardsProcess = false;      ///< the program's own host (instance()): a fatal signal or a
                                         ///< hung call inside a plug-in is recorded for the next start
    };

    /** The error text for an id that is not in the known list. */
    static constexpr const char* notKnownText = "Plug-In is not in the known list (rescan in Setup > Plug-Ins).";
    /** The error text for a plug-in without a stereo or mono layout. */
    static constexpr const char* noLayoutText = "Plug-In does not support a stereo or mono layout.";
    /** The error text of a failed asynchronous creation that the framework gave no text for. */
    static constexpr const char* notCreatedText = "Could not create the plug-in.";
    /** What the manager says once after the known list could not be read. */
    static constexpr const char* unreadableListText = "The plug-in list could not be read; scan again.";

    /** A host with its own files (tests make these); the program uses instance(). */
    explicit PluginHost (Options options);
    ~PluginHost() override;

    /** The process-wide host, made on the first call (any thread) and never destroyed
        before the process ends. Its first call installs the effect registry's plug-in
        name hook. */
    static PluginHost& instance();

    //==============================================================================
    /** On the first call: the VST3 format, KnownPlugins.xml, PluginPrefs.xml, the ids and
        visible sets, the out-of-process scanner and the list's listener. Later calls do
        nothing. Loading writes no file. */
    void ensureLoaded();

    /** Whether ensureLoaded has run. */
    bool isLoaded() const noexcept { return loaded; }

    /** Forgets what ensureLoaded read (the known list, blacklist, preferences, ids and
        visible sets), writing nothing: the next ensureLoaded reads the files of the folder
        as it is then (a test that gives the process host a new home). Message thread. */
    void unload();

    /** The known-plug-in list (the manager's list component scans into it). */
    juce::KnownPluginList& knownList() noexcept { return known; }

    /** The plug-in formats (VST3 only, once loaded). */
    juce::AudioPluginFormatManager& formatManager() noexcept { return formats; }

    /** Where VST3 plug-ins are looked for, by the manager's scans too: ~/.vst3, then the
        system-wide folders (/usr/lib/vst3, /usr/local/lib/vst3; a test run's own folder,
        setSystemVst3Folders). Any thread. */
    static juce::FileSearchPath vst3SearchPath();

    /** The folder of the host's files, made when missing. */
    juce::File folder() const;
    juce::File knownListFile() const { return folder().getChildFile ("KnownPlugins.xml"); }
    juce::File prefsFile() const { return folder().getChildFile ("PluginPrefs.xml"); }

    /** The translated unreadableListText the first time it is asked after the known list
        could not be read at load; empty otherwise. */
    juce::String takeListProblem();

    //==============================================================================
    /** Rebuilds the ids and both visible sets from a copy of the known list. */
    void rebuildIds();

    /** The known list changed: writes KnownPlugins.xml, rebuilds the ids, sends a change
        message. The list's change messages arrive here. */
    void saveKnownList (juce::ChangeBroadcaster* source);

    /** Hands KnownPlugins.xml only to the file writer; false when it could not be. */
    bool writeKnownList();

    /** Hands PluginPrefs.xml to the file writer; false when it could not be. */
    bool savePrefs();

    //==============================================================================
    /** Whether the id names a known plug-in (visible or not). */
    bool isKnownId (int id) const { return ids.count (id) > 0; }

    /** Copies the description of a known id; false for an unknown one. */
    bool getDescription (int id, juce::PluginDescription& out) const;

    /** The plug-in's name; empty for an unknown id. */
    juce::String nameForId (int id) const;

    /** Where a known plug-in's file was when it is gone now (deleted or moved); empty for
        one whose file is there, or an unknown id. */
    juce::String missingFileOf (int id) const;

    /** The id of a plug-in by its identifier string (a "p:" recent key); 0 when unknown. */
    int idForIdentifier (const juce::String& identifier) const;

    /** Whether the id is one of the visible effects or instruments. */
    bool isVisibleId (int id) const { return visibleEffects.count (id) > 0 || visibleInstruments.count (id) > 0; }

    /** Every known plug-in by id. */
    const std::map<int, juce::PluginDescription>& idMap() const noexcept { return ids; }
    /** The visible effect plug-ins, by ascending id. */
    const std::set<int>& visibleEffectIds() const noexcept { return visibleEffects; }
    /** The visible instrument plug-ins, by ascending id. */
    const std::set<int>& visibleInstrumentIds() const noexcept { return visibleInstruments; }

    //==============================================================================
    /** The preferences as they stand. */
    const PluginPrefs& prefs() const noexcept { return preferences; }

    /** 0 every format, 1 only "AudioUnit" (none here), 2 only "VST3". */
    int formatFilter() const noexcept { return preferences.formatFilter; }
    /** 0 every duplicate, 1 prefer "AudioUnit", 2 prefer "VST3". */
    int prefer() const noexcept { return preferences.prefer; }
    /** The insert menu groups plug-ins by 1 category or 0 manufacturer. */
    int menuView() const noexcept { return preferences.menuView; }
    /** Whether the built-in effects menu groups them by category. */
    bool groupBuiltIn() const noexcept { return preferences.groupBuiltIn; }

    /** Set the value (0..2), save, rebuild the visible sets, change message. */
    void setFormatFilter (int filter);
    void setPrefer (int preferred);
    /** Sets the menu view (0..1), saves, change message. */
    void setMenuView (int view);
    /** Sets the built-in grouping, saves, change message. */
    void setGroupBuiltIn (bool shouldGroup);

    /** Switches a plug-in on or off (off: in neither visible set, still creatable); save,
        rebuild, change message. Switching it on ends keepOff. */
    void setEnabled (const juce::PluginDescription& description, bool enabled);
    bool isEnabled (const juce::PluginDescription& description) const;

    /** A plug-in that stopped the program is switched off and kept off: no slot loads it
        (the slots keep its state) until it is switched on again; save, rebuild, change
        message. By its identifier string, known or not. */
    void keepOff (const juce::String& identifier);
    /** Whether the plug-in is kept off. */
    bool isKeptOff (const juce::PluginDescription& description) const;
    /** Whether the id names a known plug-in that is kept off. */
    bool isKeptOffId (int id) const;

    /** The records of what plug-ins were doing (shared with the effects it made). */
    PluginCrashGuard& crashGuard() noexcept { return *guard; }

    /** A non-empty text overrides the plug-in's category, an empty one removes the
        override; save, change message. */
    void setCategory (const juce::PluginDescription& description, const juce::String& category);
    bool hasCategoryOverride (const juce::PluginDescription& description) const;
    /** The override when there is one, else automaticCategory, which is kept from the
        first call until the known list changes. */
    juce::String categoryFor (const juce::PluginDescription& description) const;
    /** classifyPlugin of the description's name, category, instrument flag and maker, the
        category read as a VST3 one for a VST3 plug-in. */
    static juce::String automaticCategory (const juce::PluginDescription& description);

    /** Records an inserted effect at the front of the recent list ("b:<id>" for a built-in
        id from 2, "p:<identifier>" for a known plug-in; nothing for anything else), at most
        five, no repeats; save, change message. */
    void noteRecent (int typeId);
    /** The recent keys, newest first. */
    const juce::StringArray& recentKeys() const noexcept { return preferences.recent; }
    /** The built-in ids among the recent keys, newest first ("b:" and no digits gives 0). */
    std::vector<int> recentBuiltInIds() const;

    //==============================================================================
    // What the insert menus and the search offer (their views are PluginHostUi's).

    /** The entries the search offers: the built-in entries (not for instruments), then the
        visible plug-ins of the kind by ascending id. */
    std::vector<PluginSearch::Entry> searchPanelEntries (bool instruments) const;

    /** Replaces the built-in effects the search offers (the strip stores them as it builds
        its insert menu). */
    void setSearchEntries (std::vector<PluginSearch::Entry>&& entries) { searchEntryCache = std::move (entries); }
    const std::vector<PluginSearch::Entry>& searchEntries() const noexcept { return searchEntryCache; }

    //==============================================================================
    /** Receives the effect (or null) and an error text, on the message thread. */
    using CreateCallback = std::function<void (std::unique_ptr<InsertEffect>, juce::String)>;

    /** A new hosted effect for a plug-in id at 48000 Hz and 512 frames (unprepared), made
        in a message of its own, the only way a plug-in is made: `done` runs on the message
        thread (at once, for an unknown id) with the effect or null and notKnownText, the
        framework's text or notCreatedText, or noLayoutText. Without `done` the result is deleted. A host
        gone before the message answers notCreatedText. Each creation (with the effect's
        layout) is one crash guard step; the effect's prepares and first processing are
        guarded by the effect. */
    void createEffectAsync (int typeId, CreateCallback done);

    /** Receives the effect prepared, on the message thread. */
    using PrepareCallback = std::function<void (std::unique_ptr<InsertEffect>)>;

    /** Prepares a new effect for its slot, once, on the message thread (the VST3 rules
        put a plug-in's set-up and activation there), and hands it to `done` at once. A hosted plug-in's prepare is marked and recorded: one that never
        returns is found by the call watchdog (Options::answerLimitMs), which the program
        has start again without it. Message thread. */
    void prepareEffectAsync (std::unique_ptr<InsertEffect> effect, double sampleRate, int blockSize, PrepareCallback done);

    /** How long a call into a plug-in on the message thread may take before the call
        watchdog acts (ms). */
    int answerLimitMs() const noexcept { return options.answerLimitMs; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override { saveKnownList (source); }
    void preferenceChanged (bool rebuild);

    std::unique_ptr<InsertEffect> createNow (int typeId, const juce::PluginDescription& description, juce::String& error);

    Options options;
    std::shared_ptr<PluginCrashGuard> guard;
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList known;
    std::map<int, juce::PluginDescription> ids;
    std::set<int> visibleEffects, visibleInstruments;
    PluginPrefs preferences;
    std::vector<PluginSearch::Entry> searchEntryCache;
    static constexpr std::size_t maxCachedCategories = 20000;
    mutable std::map<juce::String, juce::String> automaticCategories;   // name, category, maker, kind and VST3 -> category
    bool loaded = false;
    bool listProblem = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginHost)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHost)
};

} // namespace ondrel
