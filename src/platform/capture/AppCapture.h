#pragma once

#include "platform/capture/AudioAppGrouping.h"
#include "platform/capture/CaptureSum.h"

#include <juce_core/juce_core.h>

namespace ondrel::appcap
{

//==============================================================================
/**
    Listing and recording the audio of other applications through the desktop's sound
    server (PulseAudio, or PipeWire through its PulseAudio service).

    The lister reads the server's playback streams; a capture records the streams of
    one application's processes on a main-loop thread of its own, which is the single
    caller of the capture's delivery function. A build without the sound server's
    library answers `noBackendText` through the same calls.
*/

/** The texts a listing or a start can end with. */
inline constexpr const char* noProcessText = "No process to capture.";
inline constexpr const char* noServerText = "Application capture needs a PulseAudio or PipeWire sound server; none answered.";
inline constexpr const char* timedOutText = "Application capture timed out.";
inline constexpr const char* noBackendText = "This build has no application capture.";

/** "Application capture could not start (<step>: <server error>)." */
inline juce::String couldNotStartText (const juce::String& step, const juce::String& serverError)
{
    return "Application capture could not start (" + step + ": " + serverError + ").";
}

/** Whether this build captures applications at all (it has the sound server's library). */
bool buildHasAppCapture() noexcept;

/** The applications playing now, or why none could be asked for. */
struct AudioAppList
{
    std::vector<AudioAppInfo> apps;
    /** Empty when the server answered; else why not (`noServerText`, `noBackendText`). */
    juce::String unavailable;
};

/** How long the calls wait for the server. */
struct CaptureTimeouts
{
    int listMs = 400;      ///< a listing gives up after this
    int readyMs = 8000;    ///< a start gives up after this ("Application capture timed out.")
};

/** The applications playing audio now, without the calling process. Any one thread. */
AudioAppList listAudioApplications (const CaptureTimeouts& timeouts = {});

/** One running capture, owned by whoever opened it; `closeAppCapture` frees it. */
class AppCapture;

/**
    Starts recording the streams of these processes (the roots of one application) and
    of their descendants, summed into stereo float frames at 48000 Hz, each packet
    handed to `deliver` with `user` on the capture's thread. Blocks until the capture
    runs or has failed; on failure returns null with the reason in `error`. `rate`
    receives the capture's sample rate. Message thread.
*/
AppCapture* openAppCapture (const std::vector<std::uint32_t>& processIds, DeliverFunction deliver, void* user,
                            double* rate, juce::String* error, const CaptureTimeouts& timeouts = {});

/** Stops the capture's thread, waits for it and frees everything; null does nothing. */
void closeAppCapture (AppCapture* capture);

/** How many streams a running capture records now. Any thread. */
int recordingStreams (const AppCapture& capture);

} // namespace ondrel::appcap
