/*
 * Holds the table of known VST3 plug-ins, the user's choices about them and the making of effects
 * from them. ensureLoaded reads both files, gives out ids and then starts listening to the list; a
 * scan's changes come back through saveKnownList, which writes the list, rebuilds the ids and
 * tells the listeners. The setters change the preferences and end in preferenceChanged, which
 * saves, rebuilds only when visibility may differ, and broadcasts. Creation runs from
 * createEffectAsync through a posted message to createNow, which puts the framework's call inside
 * a crash guard step. The lookups by id do not load anything themselves, while createEffectAsync
 * does.
 */
#include "plugins/PluginHost.h"

#include "core/AppFolders.h"
#include "core/SafeUtf8.h"
#include "core/SafeXml.h"
#include "core/Translation.h"
#include "effects/framework/EffectRegistry.h"
#include "platform/DurableWriter.h"
#include "platform/FileReading.h"
#include "platform/PluginFolders.h"
#include "plugins/BeforeWatchedCall.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/OutOfProcessScanner.h"
#include "plugins/PluginCallMarks.h"
#include "plugins/PluginCategories.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace ondrel
{

namespace
{
/** The root element of one of the host's files: none for a missing file; none and
    `unreadable` for a file that is there but not the host's XML. */
std::unique_ptr<juce::XmlElement> readHostFile (const juce::File& file, const char* rootName, bool& unreadable)
{
    // ensureLoaded passes the same flag to both reads. Without this reset an unreadable plug-in
    // list would make a good preferences file look unreadable too, and it would be moved aside.
    unreadable = false;

    // A write of it still on its way to the disk is what it holds.
    juce::MemoryBlock pending;
    const bool beingWritten = DurableWriter::shared().pendingContent (file, pending);
    // exists() follows links, so a link to nowhere looks missing to it. The link test sends such a
    // file on to the parser instead of treating it as a plain first start.
    if (! beingWritten && ! file.exists() && ! isSymbolicLinkAt (file))
        return {};

    auto xml = beingWritten ? parseXmlSafely (stringFromUtf8Safely (pending.getData(), pending.getSize())) : parseXmlFileSafely (file);

    // Well-formed XML with another root counts as unreadable as well, so it is kept aside rather
    // than overwritten by the next save.
    if (xml == nullptr || ! xml->hasTagName (rootName))
    {
        unreadable = true;
        return {};
    }

    return xml;
}

/** Moves an unreadable file to "<name>.unreadable.xml" (or a numbered sibling when that is
    taken) before anything overwrites it. */
void keepAside (const juce::File& file)
{
    // KnownPlugins.xml becomes KnownPlugins.unreadable.xml. If that name is taken, a number in
    // brackets is added, so a copy kept earlier is not replaced.
    const auto aside = file.getParentDirectory().getNonexistentChildFile (file.getFileNameWithoutExtension() + ".unreadable",
                                                                          ".xml", true);
    renameWithoutFollowingLinks (file, aside);
}

/** Hands the file to the file writer, whose thread waits for the disk; true when handed. */
bool writeHostFile (const juce::XmlElement& xml, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The framework's default text format: declaration, UTF-8, CRLF, lines wrapped at 60.
    DurableWriter::shared().replaceText (file, xml.toString());
    return true;
}

// Runs inside the initialiser of instance(). The hook calls instance() only when a name is asked
// for; calling it while installing would enter the same static initialisation again.
void installEffectHooks()
{
    pluginEffectHooks().nameForId = [] (int id) { return PluginHost::instance().nameForId (id); };
}

// The effect owns the instance before its layout is checked, so a refusal deletes both and returns
// null with the text in `error`. On success `error` stays as it was.
std::unique_ptr<InsertEffect> makeEffect (std::unique_ptr<juce::AudioPluginInstance> instance, int typeId,
                                          bool isInstrument, juce::String& error)
{
    auto effect = std::make_unique<HostedPluginEffect> (std::move (instance), typeId, isInstrument);

    if (effect->layoutOk())
        return effect;

    error = translate (PluginHost::noLayoutText);
    return {};
}

/** The VST3 format whose scans (the manager's list) search the host's folders. */
class SearchedVst3Format final : public juce::VST3PluginFormat
{
public:
    // The framework's scans ask the format for its default folders, so this override is what ties
    // them to vst3SearchPath.
    juce::FileSearchPath getDefaultLocationsToSearch() override { return PluginHost::vst3SearchPath(); }
};

// Creation happens before a slot's real rate and block size come into play; those arrive later
// through prepareEffectAsync.
constexpr double creationRate = 48000.0;
constexpr int creationBlock = 512;

} // namespace

//==============================================================================
PluginHost::PluginHost (Options optionsIn)
    : options (std::move (optionsIn)),
      // The guard may outlive the host (the effects share it): it keeps the folder's rule.
      guard (std::make_shared<PluginCrashGuard> ([place = options.folder]
      {
          // `place` is a copy, so this function never reaches back into the host. An empty place
          // is resolved on each call, which lets the guard follow a changed data folder just as
          // folder() does.
          const auto folder = place != juce::File() ? place : familyDataFolder();
          folder.createDirectory();
          return folder;
      }))
{
}

// The list goes with the host, and it has no message of its own in flight once it is gone.
PluginHost::~PluginHost() = default;

PluginHost& PluginHost::instance()
{
    // The reference is initialised through a function so that the language's one-time
    // initialisation covers the hook too: another thread calling meanwhile waits until both the
    // host and the hook are ready.
    static PluginHost& host = []() -> PluginHost&
    {
        Options options;
        options.guardsProcess = true;
        static PluginHost processHost { options };
        installEffectHooks();
        return processHost;
    }();

    return host;
}

juce::FileSearchPath PluginHost::vst3SearchPath()
{
    return vst3PluginFolders();
}

juce::File PluginHost::folder() const
{
    const auto place = options.folder != juce::File() ? options.folder : familyDataFolder();
    place.createDirectory();
    return place;
}

juce::String PluginHost::takeListProblem()
{
    // Asking clears the flag, so a second call returns an empty text until another load fails to
    // read the list.
    if (! std::exchange (listProblem, false))
        return {};

    return translate (unreadableListText);
}

//==============================================================================
void PluginHost::ensureLoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (std::exchange (loaded, true))
        return;

    // unload leaves the formats in place, so a second load without this test would register VST3
    // twice.
    if (formats.getNumFormats() == 0)
        formats.addFormat (new SearchedVst3Format());

    bool unreadable = false;

    if (auto xml = readHostFile (knownListFile(), "KNOWNPLUGINS", unreadable))
        known.recreateFromXml (*xml);

    if (unreadable)
    {
        // Must happen before the listener is attached below, since the first change of the list
        // writes a new file under this name.
        keepAside (knownListFile());
        listProblem = true;
    }

    if (auto xml = readHostFile (prefsFile(), "PluginPrefs", unreadable))
        preferences = PluginPrefs::fromXml (*xml);

    if (unreadable)
        keepAside (prefsFile());

    rebuildIds();
    known.setCustomScanner (std::make_unique<OutOfProcessScanner> (options.scanWorkerProgram, options.scanWaits, &known));
    // Attached after the list is filled. A broadcaster without listeners posts no message, so the
    // changes made by recreateFromXml do not come back as a save, and loading writes nothing.
    known.addChangeListener (this);

    // The program's own host names a plug-in the program dies or hangs in.
    if (options.guardsProcess)
    {
        guard->recordFatalSignals();
        guard->watchCalls (options.answerLimitMs);
    }
}

void PluginHost::unload()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! std::exchange (loaded, false))
        return;

    // Comes before the clearing: clear() announces a change, and with the listener still attached
    // saveKnownList would write an empty list over the user's file.
    known.removeChangeListener (this);
    known.setCustomScanner (nullptr);
    known.clear();
    known.clearBlacklistedFiles();
    preferences = {};
    listProblem = false;
    // With the list empty and the preferences at their defaults, this empties the ids, both
    // visible sets and the category cache in one go.
    rebuildIds();
}

void PluginHost::rebuildIds()
{
    // getTypes copies the list under its lock: a scan may be adding to it meanwhile.
    ids = PluginIds::assign (known.getTypes());
    // Holds automatic categories only. Overrides are looked up before this cache, so setCategory
    // does not need to clear it.
    automaticCategories.clear();
    // Visibility is worked out from `ids` without removing anything from it, so a switched-off
    // plug-in can still be found by id and created.
    auto sets = PluginIds::visible (ids, preferences.disabled, preferences.formatFilter, preferences.prefer);
    visibleEffects = std::move (sets.effects);
    visibleInstruments = std::move (sets.instruments);
}

// List messages are coalesced, so one call may stand for many scanned plug-ins; it works from the
// list as it is when the message arrives.
void PluginHost::saveKnownList (juce::ChangeBroadcaster*)
{
    writeKnownList();
    rebuildIds();
    sendChangeMessage();
}

bool PluginHost::writeKnownList()
{
    // The framework's XML carries the blacklisted files along with the plug-ins, so failed files
    // are remembered across starts.
    const auto xml = known.createXml();
    return xml != nullptr && writeHostFile (*xml, knownListFile());
}

bool PluginHost::savePrefs()
{
    return writeHostFile (*preferences.toXml(), prefsFile());
}

// `rebuild` must be true for a setting that PluginIds::visible takes in: the disabled set, the
// format filter or the format preference. Other settings leave the visible sets as they are.
void PluginHost::preferenceChanged (bool rebuild)
{
    savePrefs();

    if (rebuild)
        rebuildIds();

    sendChangeMessage();
}

//==============================================================================
bool PluginHost::getDescription (int id, juce::PluginDescription& out) const
{
    // For an unknown id `out` is left untouched, so callers have to check the result before using
    // it.
    const auto found = ids.find (id);

    if (found == ids.end())
        return false;

    out = found->second;
    return true;
}

juce::String PluginHost::nameForId (int id) const
{
    const auto found = ids.find (id);
    return found != ids.end() ? found->second.name : juce::String();
}

juce::String PluginHost::missingFileOf (int id) const
{
    const auto found = ids.find (id);

    if (found == ids.end())
        return {};

    const auto& path = found->second.fileOrIdentifier;
    // An identifier that is not an absolute path gives an empty text, since no file can be checked
    // for it. exists() also accepts folders, which matters because a VST3 plug-in is usually a
    // bundle folder.
    return juce::File::isAbsolutePath (path) && ! juce::File (path).exists() ? path : juce::String();
}

int PluginHost::idForIdentifier (const juce::String& identifier) const
{
    // Builds the identifier of one description after another until one matches, so the cost grows
    // with the list.
    for (const auto& [id, description] : ids)
        if (description.createIdentifierString() == identifier)
            return id;

    return 0;
}

//==============================================================================
void PluginHost::setFormatFilter (int filter)
{
    // Values out of range are pulled to the nearest end: 5 becomes 2 and -1 becomes 0.
    preferences.formatFilter = juce::jlimit (0, 2, filter);
    preferenceChanged (true);
}

void PluginHost::setPrefer (int preferred)
{
    preferences.prefer = juce::jlimit (0, 2, preferred);
    preferenceChanged (true);
}

void PluginHost::setMenuView (int view)
{
    preferences.menuView = juce::jlimit (0, 1, view);
    preferenceChanged (false);
}

void PluginHost::setGroupBuiltIn (bool shouldGroup)
{
    preferences.groupBuiltIn = shouldGroup;
    preferenceChanged (false);
}

void PluginHost::setEnabled (const juce::PluginDescription& description, bool enabled)
{
    const auto key = description.createIdentifierString();

    if (enabled)
    {
        preferences.disabled.erase (key);
        preferences.keptOff.erase (key);
    }
    else
    {
        // keptOff is not touched here, so switching off a plug-in that is already kept off does
        // not lift that.
        preferences.disabled.insert (key);
    }

    preferenceChanged (true);
}

void PluginHost::keepOff (const juce::String& identifier)
{
    // takeHungPlugin gives an empty identifier after an ordinary start. Stopping here keeps an
    // empty key out of the saved sets.
    if (identifier.isEmpty())
        return;

    preferences.disabled.insert (identifier);
    preferences.keptOff.insert (identifier);
    preferenceChanged (true);
}

bool PluginHost::isKeptOff (const juce::PluginDescription& description) const
{
    return preferences.keptOff.count (description.createIdentifierString()) > 0;
}

bool PluginHost::isKeptOffId (int id) const
{
    const auto found = ids.find (id);
    return found != ids.end() && isKeptOff (found->second);
}

bool PluginHost::isEnabled (const juce::PluginDescription& description) const
{
    return preferences.disabled.count (description.createIdentifierString()) == 0;
}

void PluginHost::setCategory (const juce::PluginDescription& description, const juce::String& category)
{
    const auto key = description.createIdentifierString();

    if (category.isNotEmpty())
        preferences.categories[key] = category;
    else
        preferences.categories.erase (key);

    preferenceChanged (false);
}

bool PluginHost::hasCategoryOverride (const juce::PluginDescription& description) const
{
    return preferences.categories.count (description.createIdentifierString()) > 0;
}

juce::String PluginHost::categoryFor (const juce::PluginDescription& description) const
{
    const auto found = preferences.categories.find (description.createIdentifierString());

    if (found != preferences.categories.end())
        return found->second;

    // Menus, the search and the manager ask for every plug-in each time they are built:
    // the automatic category is worked out once per list.
    auto key = description.name + "\x1f" + description.category + "\x1f" + description.manufacturerName
               + (description.pluginFormatName == "VST3" ? (description.isInstrument ? "\x1f" "3" : "\x1f" "2")
                                                          : (description.isInstrument ? "\x1f" "1" : "\x1f" "0"));

    // The separator keeps "AB" + "C" apart from "A" + "BC". The last digit adds 2 for VST3 and 1
    // for an instrument, so a VST3 effect ends in 2. The literals are split because a digit
    // straight after \x1f would be read as part of the escape.
    if (const auto cached = automaticCategories.find (key); cached != automaticCategories.end())
        return cached->second;

    // Callers may pass descriptions that are not in the list, so the cache has a limit; when it is
    // full everything goes and is worked out again on demand.
    if (automaticCategories.size() >= maxCachedCategories)
        automaticCategories.clear();

    auto category = automaticCategory (description);
    automaticCategories.emplace (std::move (key), category);
    return category;
}

juce::String PluginHost::automaticCategory (const juce::PluginDescription& description)
{
    return classifyPlugin (description.name, description.category, description.isInstrument, description.manufacturerName,
                           description.pluginFormatName == "VST3" ? PluginCategoryText::vst3 : PluginCategoryText::plain);
}

void PluginHost::noteRecent (int typeId)
{
    juce::String key;

    if (typeId <= EffectTypeId::empty)
        return;

    if (typeId < PluginIds::first)
    {
        key = "b:" + juce::String (typeId);
    }
    else
    {
        const auto found = ids.find (typeId);

        if (found == ids.end())
            return;

        // A plug-in is remembered by its identifier because its number comes from
        // PluginIds::assign, which runs again at every rebuild; idForIdentifier leads back from
        // the text after "p:".
        key = "p:" + found->second.createIdentifierString();
    }

    auto& recent = preferences.recent;
    // Removing first moves a repeated entry instead of doubling it: with a, b, c stored, noting b
    // gives b, a, c.
    recent.removeString (key);
    recent.insert (0, key);

    while (recent.size() > PluginPrefs::maxRecent)
        recent.remove (recent.size() - 1);

    preferenceChanged (false);
}

std::vector<int> PluginHost::recentBuiltInIds() const
{
    std::vector<int> result;

    // "b:12" gives 12, while "p:" keys are passed over and the order is kept.
    for (const auto& key : preferences.recent)
        if (key.startsWith ("b:"))
            result.push_back (key.substring (2).getIntValue());

    return result;
}

//==============================================================================
std::vector<PluginSearch::Entry> PluginHost::searchPanelEntries (bool instruments) const
{
    std::vector<PluginSearch::Entry> entries;

    if (! instruments)
        entries = searchEntryCache;

    const auto& shown = instruments ? visibleInstruments : visibleEffects;

    // Walks the id map rather than the visible set, which gives ascending ids with the description
    // at hand. The last field is 3 for VST3 and 2 for any other format.
    for (const auto& [id, d] : ids)
        if (shown.count (id) > 0)
            entries.push_back ({ id, d.name, d.manufacturerName, categoryFor (d), d.pluginFormatName == "VST3" ? 3 : 2 });

    return entries;
}

//==============================================================================
std::unique_ptr<InsertEffect> PluginHost::createNow (int typeId, const juce::PluginDescription& description,
                                                     juce::String& error)
{
    const auto identifier = description.createIdentifierString();
    // Taken before the plug-in is made and moved into the effect afterwards, so the creation and
    // the effect's later calls share one mark.
    auto mark = PluginCallMarks::take (identifier, description.name);
    std::unique_ptr<InsertEffect> effect;
    runBeforeWatchedPluginCall();
    // Read after the preparatory call above, so its time is not counted as the plug-in's making
    // time.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        // The guard step and the call mark last until the end of this block and end on the early
        // return too. The layout check in makeEffect therefore still falls within the recorded
        // step.
        const auto step = guard->guard (identifier, description.name, PluginCrashGuard::Step::create);
        const PluginCallMarks::Call call (mark, PluginCrashGuard::Step::create);
        auto instance = formats.createPluginInstance (description, creationRate, creationBlock, error);

        if (instance == nullptr)
        {
            error = translate (error);
            return {};
        }

        effect = makeEffect (std::move (instance), typeId, description.isInstrument, error);
    }

    // After a refused layout the effect is null, the cast gives null as well, and the function
    // returns null with the error already set.
    if (auto* hosted = dynamic_cast<HostedPluginEffect*> (effect.get()))
    {
        hosted->setCrashGuard (guard, identifier, description.name, std::move (mark));

        // A plug-in slow to make holds the message thread as long for each twin: none.
        hosted->noteMakingTime (juce::Time::getMillisecondCounterHiRes() - started);

        // Its twin at a shorter device block is another instance of the same description.
        hosted->setInstanceMaker ([host = juce::WeakReference<PluginHost> (this), description]
        {
            // The effect may outlive the host, hence the weak reference and the copied
            // description. The maker returns null when the host is gone or the framework fails,
            // and the error text is dropped.
            juce::String ignored;
            auto* alive = host.get();
            return alive != nullptr ? alive->formats.createPluginInstance (description, creationRate, creationBlock, ignored)
                                    : std::unique_ptr<juce::AudioPluginInstance>();
        });
    }

    return effect;
}

void PluginHost::createEffectAsync (int typeId, CreateCallback done)
{
    ensureLoaded();
    juce::PluginDescription description;

    if (! getDescription (typeId, description))
    {
        // Here `done` runs before createEffectAsync returns, unlike on the normal path, so a
        // caller must have its own state ready before calling.
        if (done)
            done (nullptr, translate (notKnownText));

        return;
    }

    // One creation a message: a crash guard record names only the plug-in being made.
    juce::MessageManager::callAsync ([host = juce::WeakReference<PluginHost> (this), typeId, description, done]
    {
        juce::String error;
        std::unique_ptr<InsertEffect> effect;

        if (auto* alive = host.get())
            effect = alive->createNow (typeId, description, error);

        // Covers both a host deleted before the message ran and a framework failure without a
        // text, so a null effect comes with an explanation.
        if (effect == nullptr && error.isEmpty())
            error = translate (notCreatedText);

        if (done)
            done (std::move (effect), error);
    });
}

// Nothing is posted despite the name: `done` has run by the time this returns. A null effect is
// passed on as null without being prepared.
void PluginHost::prepareEffectAsync (std::unique_ptr<InsertEffect> effect, double sampleRate, int blockSize,
                                     PrepareCallback done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One activation, here on the message thread as the VST3 rules ask, marked and with
    // its prepare record: a plug-in that never answers is the call watchdog's to deal with.
    if (effect != nullptr)
        effect->prepare (sampleRate, blockSize);

    if (done)
        done (std::move (effect));
}

} // namespace ondrel
