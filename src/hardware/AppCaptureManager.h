#pragma once

#include "hardware/TapRing.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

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

//==============================================================================
/**
    Turns the set of applications that the strips want into running captures, each
    into a free ring of the engine. The capture of other applications' audio is not
    built yet: this manager lists no application, so it captures nothing and its
    list never changes. Message thread.
*/
class AppCaptureManager
{
public:
    /** Works on the engine's eight capture rings (not owned). */
    explicit AppCaptureManager (TapRing* rings);
    ~AppCaptureManager();

    /** Brings the running captures in line with the wanted applications; true when the set
        of listed applications or one of their names changed since the last call. */
    bool syncCaptures (const std::set<AppHash>& wanted);

    /** Mutes the captured applications' own output while they are captured (setting "appCaptureMute"). */
    bool muteWhileCapturing = true;

    /** Told the error text when a capture cannot start. */
    std::function<void (const juce::String& message)> onStartFailed;

    /** The engine's capture rings this manager writes. */
    TapRing* captureRings() const noexcept { return rings; }

    static constexpr int numRings = 8;

private:
    TapRing* rings;   // the engine's, not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppCaptureManager)
};

} // namespace ondrel
