/*
 * Keeps captures of other applications' audio in line with a wanted set. A background thread asks
 * the backend for the current applications and swaps each list in under a lock. syncCaptures
 * copies the latest list, refreshes the name map, drops sessions that no longer fit and then
 * starts the absent ones, each into a ring whose appHash is 0. The session list, failure records
 * and name map have no lock, so they belong to the thread that calls syncCaptures; the lister's
 * list is what crosses threads.
 */
#include "hardware/AppCaptureManager.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "core/Translation.h"

#include <algorithm>

namespace ondrel
{

AppHash appHashOf (const juce::String& key)
{
    // The mask keeps the low 28 bits. 0 has to be avoided because a ring with appHash 0 counts as
    // free.
    auto h = (AppHash) ((std::uint64_t) key.hashCode64() & 0x0FFFFFFFu);
    if (h == 0)
        h = 1;
    // Both reserved values fold onto 0x0FFFFFF0, so keys that land there share one entry.
    if (h == 0x0FFFFFF1u || h == 0x0FFFFFF2u)
        h = 0x0FFFFFF0u;
    return h;
}

std::map<AppHash, AppNameEntry>& appNameMap()
{
    static std::map<AppHash, AppNameEntry> map;
    return map;
}

juce::String appInputsToVar()
{
    auto* object = new juce::DynamicObject();
    for (const auto& [hash, entry] : appNameMap())
    {
        auto* value = new juce::DynamicObject();
        value->setProperty ("key", entry.key);
        value->setProperty ("name", entry.name);
        // The hash is written as decimal text. appInputsFromVar ignores this name and hashes the
        // stored key again, so the key alone decides where an entry goes.
        object->setProperty (juce::String ((juce::uint64) hash), juce::var (value));
    }

    return juce::JSON::toString (juce::var (object), true);
}

void appInputsFromVar (const juce::String& jsonText)
{
    juce::var root;
    if (! parseJsonSafely (jsonText, root))
        return;

    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return;

    for (const auto& property : object->getProperties())
    {
        if (! property.value.isObject())
            continue;

        const auto key = storedText (property.value["key"]);
        if (key.isEmpty())
            continue;

        auto& entry = appNameMap()[appHashOf (key)];
        entry.key = key;
        entry.name = storedText (property.value["name"]);
        // Loaded entries only supply names; syncCaptures marks an application present once the
        // lister reports it.
        entry.present = false;
    }
}

namespace
{
/** A capture's error in the user's language; the server's own part stays as it came. */
juce::String translatedCaptureError (const juce::String& text)
{
    const juce::String couldNotStart ("Application capture could not start");
    // Only the fixed beginning is looked up: "Application capture could not start (timeout)"
    // becomes the translated sentence followed by " (timeout)" unchanged.
    if (text.startsWith (couldNotStart + " ("))
        return translate (couldNotStart) + text.substring (couldNotStart.length());

    return translate (text);
}
} // namespace

void writeCapturedAudio (void* user, const float* frames, int count, int channels) noexcept
{
    // The pointer is the ring that startCapture passed to the backend, so the cast must match that
    // type.
    static_cast<TapRing*> (user)->write (frames, count, channels);
}

//==============================================================================
AppCaptureManager::AppLister::AppLister (appcap::AppCaptureBackend& b) : juce::Thread ("Ondrel app list"), backend (b)
{
}

AppCaptureManager::AppLister::~AppLister()
{
    // The thread has to end here, while the lock and list that run uses still exist.
    stopThread (listerStopTimeoutMs);
}

void AppCaptureManager::AppLister::run()
{
    while (! threadShouldExit())
    {
        // Asked for without holding the lock, so a slow backend cannot hold up copyLatest on the
        // other thread.
        auto list = backend.listAudioApplications();

        {
            const juce::ScopedLock sl (lock);
            std::swap (list, latestList);
            listReady = true;
            ++count;
        }

        // Ends early when relist notifies the thread or when it is told to stop.
        wait (listPeriodMs);
        // The previous list is freed here, outside the lock.
    }
}

bool AppCaptureManager::AppLister::copyLatest (appcap::AudioAppList& out) const
{
    const juce::ScopedLock sl (lock);
    // Tells "no list yet" from an empty list; taking the first for the second would make
    // syncCaptures treat every application as gone.
    if (! listReady)
        return false;

    out = latestList;
    return true;
}

std::uint64_t AppCaptureManager::AppLister::published() const
{
    const juce::ScopedLock sl (lock);
    return count;
}

//==============================================================================
AppCaptureManager::AppCaptureManager (TapRing* ringsIn, std::shared_ptr<appcap::AppCaptureBackend> backendIn,
                                      const Clock& clockIn)
    : rings (ringsIn), backend (backendIn != nullptr ? std::move (backendIn) : appcap::AppCaptureBackend::system()),
      clock (clockIn)
{
    // The lister keeps a plain reference to the backend, which the shared pointer member keeps
    // alive until the destructor has reset the lister.
    lister = std::make_unique<AppLister> (*backend);
    lister->startThread (juce::Thread::Priority::low);
}

AppCaptureManager::~AppCaptureManager()
{
    stopAll();
    lister.reset();   // stops the thread, waiting up to 3000 ms
}

bool AppCaptureManager::syncCaptures (const std::set<AppHash>& wanted)
{
    appcap::AudioAppList list;
    if (! lister->copyLatest (list))
        return false;

    // No server (or no capture in this build): said once, while a strip wants an application.
    if (list.unavailable.isNotEmpty() && ! wanted.empty() && ! unavailableReported)
    {
        unavailableReported = true;
        if (onStartFailed != nullptr)
            onStartFailed (translatedCaptureError (list.unavailable));
    }

    auto& map = appNameMap();
    // Flags are cleared first and set again for listed applications, so one that has gone keeps
    // its name but counts as absent.
    for (auto& entry : map)
        entry.second.present = false;

    bool changed = false;
    std::map<AppHash, std::vector<std::uint32_t>> listed;

    for (const auto& app : list.apps)
    {
        const auto key = juce::String::fromUTF8 (app.key.data(), (int) app.key.size());
        const auto name = juce::String::fromUTF8 (app.name.data(), (int) app.name.size());
        const auto h = appHashOf (key);

        const auto found = map.find (h);
        // All flags were just cleared, so presentHashes, still holding the previous call's set,
        // tells whether the application is new. The flag itself is true here only for a second
        // entry with the same hash.
        if (found == map.end() || (! found->second.present && presentHashes.count (h) == 0) || found->second.name != name)
            changed = true;

        auto& entry = map[h];
        entry.key = key;
        entry.name = name;
        entry.present = true;

        auto ids = app.processIds;
        // Sorted so that the same processes in another order do not look like a change.
        std::sort (ids.begin(), ids.end());
        listed[h] = std::move (ids);
    }

    std::set<AppHash> present;
    for (const auto& [h, entry] : map)
        if (entry.present)
            present.insert (h);

    // Catches applications that disappeared, which the loop over the new list cannot notice.
    if (present != presentHashes)
        changed = true;
    presentHashes = std::move (present);

    const auto now = clock.millisecondCounter();

    for (auto it = sessionList.begin(); it != sessionList.end();)
    {
        auto& session = *it;
        const auto ids = listed.find (session.hash);

        // A session started under another mute setting is dropped here and can be started again by
        // the loop below in the same call.
        if (wanted.count (session.hash) == 0 || ids == listed.end() || session.muteAtStart != muteWhileCapturing)
        {
            stopCapture (session);
            it = sessionList.erase (it);
            continue;
        }

        if (ids->second == session.processIds)
        {
            // The processes went back to those being captured, so the pending restart is called
            // off.
            session.pendingChange = false;
        }
        else if (! session.pendingChange || session.pendingProcessIds != ids->second)
        {
            // A new set must stay the same for 1500 ms. If {10} becomes {10, 11} at 5000, the
            // capture is stopped at 6500; if {10, 12} appears at 6400, the wait starts over from
            // there.
            session.pendingChange = true;
            session.pendingProcessIds = ids->second;
            session.pendingSince = now;
        }
        else if ((std::uint32_t) (now - session.pendingSince) >= pendingChangeMs)
        {
            // Restarted on the new processes in the next step.
            stopCapture (session);
            it = sessionList.erase (it);
            continue;
        }

        ++it;
    }

    for (const auto h : wanted)
    {
        const auto ids = listed.find (h);
        if (ids == listed.end())
            continue;

        if (std::any_of (sessionList.begin(), sessionList.end(), [h] (const CaptureSession& s) { return s.hash == h; }))
            continue;

        // Unsigned subtraction survives the counter's wrap: a failure at 4294967290 seen at 9 is
        // 15 ms old, so the start is still held back.
        if (const auto failed = lastFailureTime.find (h);
            failed != lastFailureTime.end() && (std::uint32_t) (now - failed->second) < retryAfterMs)
            continue;

        startCapture (h, ids->second);
    }

    return changed;
}

void AppCaptureManager::startCapture (AppHash hash, const std::vector<std::uint32_t>& processIds)
{
    int ringIndex = -1;
    for (int i = 0; i < numRings; ++i)
    {
        if (rings[i].appHash.load (std::memory_order_acquire) == 0)
        {
            ringIndex = i;
            break;
        }
    }

    // All rings busy: tried again at the next synchronisation, nothing recorded.
    if (ringIndex < 0)
        return;

    auto& ring = rings[ringIndex];
    double rate = 48000.0;
    juce::String error;
    // A failed start leaves appHash at 0, so the ring stays free for the next application.
    auto capture = backend->openAppCapture (processIds, &writeCapturedAudio, &ring, rate, error);

    if (capture == nullptr)
    {
        lastFailureTime[hash] = clock.millisecondCounter();
        reportFailure (hash, error);
        return;
    }

    // Rate and generation before the hash, so the engine re-anchors at the new rate as soon
    // as it sees the ring in use.
    ring.writerRate.store (rate, std::memory_order_release);
    ring.generation.fetch_add (1, std::memory_order_release);
    // This release store pairs with acquire loads of appHash: a reader that sees the hash also
    // sees the rate and generation stored before it.
    ring.appHash.store (hash, std::memory_order_release);

    CaptureSession session;
    session.hash = hash;
    session.ringIndex = ringIndex;
    session.capture = std::move (capture);
    session.processIds = processIds;
    session.muteAtStart = muteWhileCapturing;
    sessionList.push_back (std::move (session));
}

void AppCaptureManager::reportFailure (AppHash hash, const juce::String& text)
{
    // Hashes are never removed from this set, so later retries fail silently, even after a
    // successful start in between.
    if (! reportedFailures.insert (hash).second)
        return;

    if (onStartFailed != nullptr)
        onStartFailed (translatedCaptureError (text));
}

// Frees the ring and destroys the capture but leaves the session in sessionList; callers must
// remove it, since its ring may be given to another application.
void AppCaptureManager::stopCapture (CaptureSession& session)
{
    // The engine stops reading the ring from its next block; then the writer goes.
    rings[session.ringIndex].appHash.store (0, std::memory_order_release);
    session.capture.reset();
}

void AppCaptureManager::stopAll()
{
    for (auto& session : sessionList)
        stopCapture (session);

    sessionList.clear();
}

std::vector<AppCaptureManager::SessionInfo> AppCaptureManager::sessions() const
{
    std::vector<SessionInfo> out;
    for (const auto& session : sessionList)
        out.push_back ({ session.hash, session.ringIndex, session.processIds });
    return out;
}

void AppCaptureManager::relist()
{
    // Wakes the lister from its wait. A call made while it is fetching a list makes the following
    // wait return at once.
    lister->notify();
}

std::uint64_t AppCaptureManager::listsPublished() const
{
    return lister->published();
}

} // namespace ondrel
