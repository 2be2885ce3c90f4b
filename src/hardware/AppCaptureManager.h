#pragma once

#include "hardware/TapRing.h"
#include "platform/Clock.h"
#include "platform/capture/AppCaptureBackend.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ondrel
{

//==============================================================================
/** A 28-bit id of an application, from its lister key; never 0 and never one of the
    two values that strips keep for the Sample Pads and the Player. */
using AppHash = std::uint32_t;

/** The AppHash of a lister key. Any thread. */
AppHash appHashOf (const juce::String& key);

/** One remembered application: its lister key, display name and whether it was listed
    at the last synchronisation. */
struct AppNameEntry
{
    juce::String key;
    juce::String name;
    bool present = false;
};

/** The process-wide map of remembered applications, by hash; it never shrinks. Message thread. */
std::map<AppHash, AppNameEntry>& appNameMap();

/** The map as one line of JSON text: {"<hash>": {"key": ..., "name": ...}, ...} (setting "appInputs"). */
juce::String appInputsToVar();

/** Reads "appInputs" text back into the map (entries under the hashes of their keys, not
    present); entries without a key and unreadable text change nothing. */
void appInputsFromVar (const juce::String& jsonText);

/** The delivery function of every capture: writes the packet into the TapRing given as
    `user`, with the channel count as stride. The capture's thread. */
void writeCapturedAudio (void* user, const float* frames, int count, int channels) noexcept;

//==============================================================================
/**
    Turns the set of applications that the strips want into running captures, each
    into a free one of the engine's eight rings.

    Its lister thread ("Ondrel app list", low priority) asks the backend every 500 ms
    which applications play audio; `syncCaptures` (every interface tick) opens one
    capture per wanted and listed application, restarts a capture whose processes have
    changed for 1500 ms, closes captures no longer wanted or listed and retries a failed
    start after 15000 ms, reporting each application's failure once. Message thread,
    except where a member says otherwise.
*/
class AppCaptureManager
{
public:
    static constexpr int numRings = 8;
    static constexpr int listPeriodMs = 500;
    static constexpr std::uint32_t pendingChangeMs = 1500;
    static constexpr std::uint32_t retryAfterMs = 15000;
    static constexpr int listerStopTimeoutMs = 3000;

    /** Works on the engine's eight capture rings (not owned), through `backend` (null: the
        sound server's), on `clock`. Starts the lister thread. */
    explicit AppCaptureManager (TapRing* rings,
                                std::shared_ptr<appcap::AppCaptureBackend> backend = nullptr,
                                const Clock& clock = Clock::system());

    /** Stops every capture, then the lister thread (waiting up to 3000 ms). */
    ~AppCaptureManager();

    /** Brings the running captures in line with the wanted applications; true when the set
        of listed applications or one of their names changed since the last call. May
        block while a capture starts. */
    bool syncCaptures (const std::set<AppHash>& wanted);

    /** Stops every capture and forgets it. */
    void stopAll();

    /** Remembered by each capture when it starts; a capture started under another value
        is restarted (setting "appCaptureMute"). */
    bool muteWhileCapturing = true;

    /** Told the error text when a capture cannot start. */
    std::function<void (const juce::String& message)> onStartFailed;

    /** The engine's capture rings this manager writes. */
    TapRing* captureRings() const noexcept { return rings; }

    //==============================================================================
    /** What one running capture writes. */
    struct SessionInfo
    {
        AppHash hash;
        int ringIndex;
        std::vector<std::uint32_t> processIds;
    };

    /** The running captures, in start order. */
    std::vector<SessionInfo> sessions() const;

    /** Asks the lister for a fresh list now instead of at its next round. Any thread. */
    void relist();

    /** How many lists the lister has published so far. Any thread. */
    std::uint64_t listsPublished() const;

private:
    struct CaptureSession
    {
        AppHash hash = 0;
        int ringIndex = 0;
        std::unique_ptr<appcap::AppCaptureBackend::Capture> capture;
        std::vector<std::uint32_t> processIds;
        bool muteAtStart = true;
        std::vector<std::uint32_t> pendingProcessIds;
        std::uint32_t pendingSince = 0;
        bool pendingChange = false;
    };

    class AppLister : public juce::Thread
    {
    public:
        explicit AppLister (appcap::AppCaptureBackend& backend);
        ~AppLister() override;

        void run() override;

        /** A copy of the latest list, or false before the first one. Message thread. */
        bool copyLatest (appcap::AudioAppList& out) const;
        std::uint64_t published() const;

    private:
        appcap::AppCaptureBackend& backend;
        juce::CriticalSection lock;
        appcap::AudioAppList latestList;
        bool listReady = false;
        std::uint64_t count = 0;
    };

    void startCapture (AppHash hash, const std::vector<std::uint32_t>& processIds);
    void stopCapture (CaptureSession& session);
    void reportFailure (AppHash hash, const juce::String& text);

    TapRing* rings;   // the engine's, not owned
    std::shared_ptr<appcap::AppCaptureBackend> backend;
    const Clock& clock;
    std::vector<CaptureSession> sessionList;
    std::set<AppHash> presentHashes;
    std::set<AppHash> reportedFailures;
    std::map<AppHash, std::uint32_t> lastFailureTime;
    bool unavailableReported = false;
    std::unique_ptr<AppLister> lister;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppCaptureManager)
};

} // namespace ondrel
