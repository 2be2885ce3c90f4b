// The applications playing audio, read from the sound server's playback streams
// (sink inputs) and grouped by executable with the process files of procfs.

#include "platform/capture/AppCapture.h"
#include "platform/capture/ProcessFiles.h"

#include <pulse/pulseaudio.h>

#include <unistd.h>

namespace ondrel::appcap
{

namespace
{
// Shared by readStreams and its two callbacks through the userdata pointer. Either flag ends the
// wait in readStreams. When neither is set by then, the time ran out or the loop itself failed.
struct Listing
{
    std::vector<AudioStreamRow> rows;
    bool done = false;
    bool failed = false;
};

std::string propertyOf (const pa_proplist* props, const char* key)
{
    // A stream that lacks the property gives an empty string here, since a std::string must not be
    // built from null.
    const auto* value = pa_proplist_gets (props, key);
    return value != nullptr ? std::string (value) : std::string();
}

// Called once per stream with eol at 0, then once more with a positive eol at the end of the list,
// or with a negative one on failure. The info belongs to the library and lasts for the call, so
// its texts are copied into the row.
void onInput (pa_context*, const pa_sink_input_info* info, int eol, void* userdata)
{
    auto& listing = *static_cast<Listing*> (userdata);

    if (eol < 0)
    {
        listing.failed = true;
        return;
    }

    if (eol > 0)
    {
        listing.done = true;
        return;
    }

    AudioStreamRow row;
    row.corked = info->corked != 0;
    row.processId = propertyOf (info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    row.binary = propertyOf (info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    row.appName = propertyOf (info->proplist, PA_PROP_APPLICATION_NAME);
    listing.rows.push_back (std::move (row));
}

void onState (pa_context* c, void* userdata)
{
    auto& listing = *static_cast<Listing*> (userdata);

    switch (pa_context_get_state (c))
    {
        case PA_CONTEXT_READY:
            // The unref gives up our handle on the request but does not cancel it. The answers
            // come to onInput in later turns of the loop.
            if (auto* op = pa_context_get_sink_input_info_list (c, &onInput, userdata))
                pa_operation_unref (op);
            else
                listing.failed = true;
            break;

        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            listing.failed = true;
            break;

        case PA_CONTEXT_UNCONNECTED:
        case PA_CONTEXT_CONNECTING:
        case PA_CONTEXT_AUTHORIZING:
        case PA_CONTEXT_SETTING_NAME:
        default:
            break;
    }
}

/** The server's playback streams, or false when it did not answer in time. */
bool readStreams (Listing& listing, int timeoutMs)
{
    auto* loop = pa_mainloop_new();
    if (loop == nullptr)
        return false;

    auto* props = pa_proplist_new();
    pa_proplist_sets (props, PA_PROP_APPLICATION_NAME, "Ondrel Quen");
    auto* context = pa_context_new_with_proplist (pa_mainloop_get_api (loop), "Ondrel Quen", props);
    pa_proplist_free (props);

    if (context != nullptr)
    {
        pa_context_set_state_callback (context, &onState, &listing);

        if (pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            listing.failed = true;

        // One deadline covers both the connection and the list, so a slow connection leaves less
        // time for the answer.
        const auto due = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! listing.done && ! listing.failed)
        {
            const auto left = due - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0.0)
                break;

            // The wait is given in microseconds: 2.5 ms left becomes 2501. The added 1 keeps a
            // remainder below one microsecond from turning into a poll that does not wait at all.
            if (pa_mainloop_prepare (loop, (int) (left * 1000.0) + 1) < 0 || pa_mainloop_poll (loop) < 0
                || pa_mainloop_dispatch (loop) < 0)
                break;
        }

        // Disconnecting moves the context to its terminated state, which would call onState again,
        // so the callback is taken off first.
        pa_context_set_state_callback (context, nullptr, nullptr);
        pa_context_disconnect (context);
        pa_context_unref (context);
    }

    pa_mainloop_free (loop);
    return listing.done;
}
} // namespace

//==============================================================================
bool buildHasAppCapture() noexcept
{
    return true;
}

AudioAppList listAudioApplications (const CaptureTimeouts& timeouts)
{
    AudioAppList result;
    Listing listing;

    if (! readStreams (listing, timeouts.listMs))
    {
        result.unavailable = noServerText;
        return result;
    }

    std::vector<std::uint32_t> pids;
    // Corked streams add no process id, so no process files are read on their behalf. Their rows
    // still go to the grouping below.
    for (const auto& row : listing.rows)
        if (const auto pid = ! row.corked ? parseProcessId (row.processId) : std::nullopt)
            pids.push_back (*pid);

    ProcessTable table;
    addProcessChains (pids, table);
    result.apps = groupAudioApplications (listing.rows, table, (std::uint32_t) ::getpid());
    return result;
}

} // namespace ondrel::appcap
