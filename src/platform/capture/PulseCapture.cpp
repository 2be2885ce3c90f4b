// Application capture over libpulse: one threaded main loop per capture, one record
// stream per playback stream of the application's processes, bound to that stream on
// the monitor of its sink.

#include "platform/capture/AppCapture.h"
#include "platform/capture/ProcessFiles.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>

namespace ondrel::appcap
{

namespace
{
constexpr double captureRate = 48000.0;
constexpr int fragmentFrames = 480;   // 10 ms
constexpr int bytesPerFrame = 2 * (int) sizeof (float);

// Held by unique_ptr in AppCapture::streams, so its address stays fixed while the list grows. The
// stream's callbacks keep that address as their userdata. It settles once, as ready or as failed,
// and once dead it waits for releaseEndedStreams.
struct RecordStream
{
    AppCapture* owner = nullptr;
    pa_stream* stream = nullptr;
    std::uint32_t input = PA_INVALID_INDEX;
    std::uint32_t sink = PA_INVALID_INDEX;
    int lane = -1;
    bool initial = false;   // found by the start's own listing
    bool settled = false;   // left the connecting state
    bool dead = false;
};

/** A sink input waiting for its sink's monitor. */
struct SinkRequest
{
    AppCapture* owner;
    std::uint32_t input;
    bool initial;
    // Set when the sink's details arrived, so that the closing call of the same answer does not
    // report the sink as missing.
    bool opened = false;
};

juce::String serverError (pa_context* context)
{
    return juce::String::fromUTF8 (pa_strerror (pa_context_errno (context)));
}

/** Whether a failed connection means that no server is there to answer. */
bool isNoServer (int error) noexcept
{
    switch (error)
    {
        case PA_ERR_CONNECTIONREFUSED:
        case PA_ERR_INVALIDSERVER:
        case PA_ERR_NOENTITY:
        case PA_ERR_TIMEOUT:
        case PA_ERR_CONNECTIONTERMINATED:
            return true;
        default:
            return false;
    }
}
} // namespace

//==============================================================================
class AppCapture
{
public:
    AppCapture (const std::vector<std::uint32_t>& processIds, DeliverFunction deliverIn, void* userIn)
        : roots (processIds.begin(), processIds.end()), sum (deliverIn, userIn)
    {
    }

    ~AppCapture()
    {
        // The loop thread must be gone before anything else is touched. After the join no callback
        // can run beside this destructor, and the library's objects can be used here without the
        // loop's lock.
        if (loopRunning)
            pa_threaded_mainloop_stop (loop);   // joins the loop thread

        if (context != nullptr)
        {
            // The disconnect below changes the state of the context and its streams. Without
            // clearing the callbacks it would call back into this object while it is being taken
            // apart.
            pa_context_set_state_callback (context, nullptr, nullptr);
            pa_context_set_subscribe_callback (context, nullptr, nullptr);
        }

        for (auto& entry : streams)
        {
            pa_stream_set_read_callback (entry->stream, nullptr, nullptr);
            pa_stream_set_state_callback (entry->stream, nullptr, nullptr);
        }

        if (context != nullptr)
            pa_context_disconnect (context);

        for (auto& entry : streams)
            pa_stream_unref (entry->stream);
        streams.clear();

        if (context != nullptr)
            pa_context_unref (context);

        // The context and the streams work through the loop's interface, so the loop is freed
        // after them.
        if (loop != nullptr)
            pa_threaded_mainloop_free (loop);
    }

    /** Message thread, before the loop runs: the main loop, the context and its connection. */
    juce::String prepare()
    {
        loop = pa_threaded_mainloop_new();
        if (loop == nullptr)
            return couldNotStartText ("main loop", "out of memory");

        auto* props = pa_proplist_new();
        pa_proplist_sets (props, PA_PROP_APPLICATION_NAME, "Ondrel Quen");
        context = pa_context_new_with_proplist (pa_threaded_mainloop_get_api (loop), "Ondrel Quen", props);
        pa_proplist_free (props);

        if (context == nullptr)
            return couldNotStartText ("context", "out of memory");

        // Set before the connection starts so that no change of state is missed. An empty string
        // returned from here means success. On an error the members made so far stay in place for
        // the destructor to free.
        pa_context_set_state_callback (context, &AppCapture::onContextState, this);

        if (pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        {
            const int error = pa_context_errno (context);
            return isNoServer (error) ? juce::String (noServerText) : couldNotStartText ("connect", serverError (context));
        }

        if (pa_threaded_mainloop_start (loop) < 0)
            return couldNotStartText ("main loop", "no thread");

        loopRunning = true;
        return {};
    }

    /** Message thread: ends the loop thread early, after a failed or timed-out start. */
    void stopLoop()
    {
        // Raised before the join, so that callbacks still running on the loop thread start no
        // further requests.
        stopRequested.store (true);

        if (loopRunning)
        {
            pa_threaded_mainloop_stop (loop);
            loopRunning = false;
        }
    }

    const std::set<std::uint32_t> roots;
    CaptureSum sum;

    std::atomic<bool> stopRequested { false };
    // Manual reset: once signalled it stays so, whether the wait begins before or after the
    // outcome is known.
    juce::WaitableEvent readyEvent { true };
    // Written by the loop thread before readyEvent is signalled, read after the wait or
    // after the loop thread has been joined.
    bool signalled = false;
    bool started = false;
    juce::String errorText;
    double rate = captureRate;

    // Counted on the loop thread and read through recordingStreams, hence atomic.
    std::atomic<int> liveStreams { 0 };

private:
    //==============================================================================
    // Everything below runs on the loop thread, inside its callbacks.

    void fail (const juce::String& text)
    {
        // The first outcome stands. A connection lost after a successful start ends up here too
        // and must not overwrite results that the opening thread may be reading.
        if (signalled)
            return;

        errorText = text;
        started = false;
        signalled = true;
        readyEvent.signal();
    }

    // Decides the start once the first list has ended and its matching streams have all settled.
    // With three found, one refused and two ready, the capture starts when the third settles. With
    // none found it starts at once and waits for streams to appear. When all of them failed, the
    // first error recorded becomes the result.
    void maybeReady()
    {
        if (signalled || ! initialListDone || pendingInitial > 0)
            return;

        if (initialFound > 0 && initialReady == 0)
        {
            fail (firstStreamError.isNotEmpty() ? firstStreamError : couldNotStartText ("record", "no stream"));
            return;
        }

        started = true;
        signalled = true;
        readyEvent.signal();
    }

    static void onContextState (pa_context* c, void* userdata)
    {
        auto& self = *static_cast<AppCapture*> (userdata);

        switch (pa_context_get_state (c))
        {
            case PA_CONTEXT_READY:
                self.startListing (c);
                break;

            case PA_CONTEXT_FAILED:
            {
                const int error = pa_context_errno (c);
                self.fail (isNoServer (error) ? juce::String (noServerText) : couldNotStartText ("connect", serverError (c)));
                break;
            }

            case PA_CONTEXT_UNCONNECTED:
            case PA_CONTEXT_CONNECTING:
            case PA_CONTEXT_AUTHORIZING:
            case PA_CONTEXT_SETTING_NAME:
            case PA_CONTEXT_TERMINATED:
            default:
                break;
        }
    }

    // The subscription is requested before the list. A stream created after the server has made
    // its list is then announced by an event, where the opposite order would leave a gap between
    // the two.
    void startListing (pa_context* c)
    {
        if (stopRequested.load())
            return;

        // New streams of the application join while the capture runs.
        pa_context_set_subscribe_callback (c, &AppCapture::onServerEvent, this);
        if (auto* op = pa_context_subscribe (c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))
            pa_operation_unref (op);
        else
            return fail (couldNotStartText ("subscribe", serverError (c)));

        if (stopRequested.load())
            return;

        if (auto* op = pa_context_get_sink_input_info_list (c, &AppCapture::onInitialInput, this))
            pa_operation_unref (op);
        else
            fail (couldNotStartText ("list", serverError (c)));
    }

    static void onInitialInput (pa_context* c, const pa_sink_input_info* info, int eol, void* userdata)
    {
        auto& self = *static_cast<AppCapture*> (userdata);

        if (eol < 0)
            return self.fail (couldNotStartText ("list", serverError (c)));

        if (eol > 0)
        {
            // The sink lookups made for the listed streams may still be open here, so this calls
            // maybeReady instead of signalling. With no match in the list, this is the call that
            // lets the start succeed.
            self.initialListDone = true;
            return self.maybeReady();
        }

        if (! self.stopRequested.load())
            self.consider (c, *info, true);
    }

    static void onServerEvent (pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* userdata)
    {
        auto& self = *static_cast<AppCapture*> (userdata);

        // Change events pass as well as new ones, because a stream moved to another sink is
        // reported as a change. Changes that leave the sink alone end early in consider.
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
            || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE   // its stream ends by itself
            || self.stopRequested.load())
            return;

        if (auto* op = pa_context_get_sink_input_info (c, index, &AppCapture::onLaterInput, userdata))
            pa_operation_unref (op);
    }

    static void onLaterInput (pa_context* c, const pa_sink_input_info* info, int eol, void* userdata)
    {
        auto& self = *static_cast<AppCapture*> (userdata);
        // A stream that vanished before the answer gives an error and no info. That is ignored, as
        // later streams have no part in the result of the start.
        if (eol == 0 && info != nullptr && ! self.stopRequested.load())
            self.consider (c, *info, false);
    }

    /** A playback stream of the server: recorded when it belongs to the application's processes. */
    void consider (pa_context* c, const pa_sink_input_info& info, bool initial)
    {
        // Looks for a live recording of the same input. If input 7 is recorded on sink 1 and is
        // now reported on sink 2, the old record stream is disconnected and the code below opens
        // another on the monitor of sink 2. The old entry leaves the list later, through its state
        // callback, so this loop does not change the list it walks.
        for (auto& entry : streams)
        {
            if (entry->dead || entry->input != info.index)
                continue;

            if (entry->sink == info.sink)
                return;   // recorded already

            pa_stream_disconnect (entry->stream);   // it moved: record it on its new sink
        }

        const auto* pidText = pa_proplist_gets (info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        const auto pid = parseProcessId (pidText != nullptr ? pidText : "");
        if (! pid || ! isInProcessTree (*pid, roots))
            return;

        if (initial)
        {
            // Counted before the sink is asked for, so that maybeReady cannot decide the start
            // while this stream still waits for its monitor.
            ++pendingInitial;
            ++initialFound;
        }

        // On the heap because the answer comes after this function has returned. onSink deletes it
        // at the closing call. When no operation could be made, no call will come, so it is
        // deleted here.
        auto* request = new SinkRequest { this, info.index, initial };
        if (auto* op = pa_context_get_sink_info_by_index (c, info.sink, &AppCapture::onSink, request))
        {
            pa_operation_unref (op);
        }
        else
        {
            delete request;
            initialStreamSettled (initial, false, couldNotStartText ("sink", serverError (c)));
        }
    }

    // A successful answer takes two calls: one with the sink's details, then one that marks the
    // end. The request must outlive the first call because the second receives the same pointer. A
    // failed lookup gives the closing call alone.
    static void onSink (pa_context* c, const pa_sink_info* info, int eol, void* userdata)
    {
        auto* request = static_cast<SinkRequest*> (userdata);
        auto& self = *request->owner;

        if (eol == 0 && info != nullptr)
        {
            request->opened = true;
            self.openStream (c, request->input, info->index, info->monitor_source, request->initial);
            return;
        }

        // The end of the answer; the sink was gone when nothing came before it.
        if (! request->opened)
            self.initialStreamSettled (request->initial, false, couldNotStartText ("sink", serverError (c)));

        delete request;
    }

    // Takes a lane in the sum, makes the stream and then connects it. A failure after the lane was
    // taken gives it back. Each way out that fails also settles an initial stream, because a
    // missed one would leave pendingInitial above zero and the start would run into its timeout.
    void openStream (pa_context* c, std::uint32_t input, std::uint32_t sink, std::uint32_t monitorSource, bool initial)
    {
        if (stopRequested.load())
            return initialStreamSettled (initial, false, {});

        const int lane = sum.addLane();
        if (lane < 0)
            return initialStreamSettled (initial, false, couldNotStartText ("record", "too many streams"));

        pa_sample_spec spec;
        // The server converts to this format whatever the sink uses, so the lanes of the sum all
        // receive stereo floats at the rate reported to the caller.
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.rate = (std::uint32_t) captureRate;
        spec.channels = 2;
        pa_channel_map map;
        pa_channel_map_init_stereo (&map);

        auto* stream = pa_stream_new (c, "Ondrel Quen capture", &spec, &map);
        if (stream == nullptr)
        {
            sum.removeLane (lane);
            return initialStreamSettled (initial, false, couldNotStartText ("record", serverError (c)));
        }

        auto entry = std::make_unique<RecordStream>();
        entry->owner = this;
        entry->stream = stream;
        entry->input = input;
        entry->sink = sink;
        entry->lane = lane;
        entry->initial = initial;

        // Must come before the connection. It narrows the sink's monitor, which carries the whole
        // mix, to this one playback stream.
        pa_stream_set_monitor_stream (stream, input);
        pa_stream_set_read_callback (stream, &AppCapture::onRead, entry.get());
        pa_stream_set_state_callback (stream, &AppCapture::onStreamState, entry.get());

        pa_buffer_attr attr;
        attr.maxlength = (std::uint32_t) -1;
        attr.tlength = (std::uint32_t) -1;
        attr.prebuf = (std::uint32_t) -1;
        attr.minreq = (std::uint32_t) -1;
        // 480 frames of 8 bytes ask for packets of 3840 bytes, or 10 ms. The fields set to -1
        // leave the choice to the server.
        attr.fragsize = (std::uint32_t) (fragmentFrames * bytesPerFrame);

        // The server accepts a source's index written as text in place of its name, so monitor
        // source 3 is passed as "3".
        const auto device = std::to_string (monitorSource);
        auto* raw = entry.get();
        // Stored before connecting, because the state callback and streamEnded both rely on the
        // entry being in the list. The raw pointer stays valid after the move, as the object
        // itself stays where it is.
        streams.push_back (std::move (entry));

        // The server must not move this stream to another source; consider follows a moved
        // playback stream by opening a new one. The latency flag asks for the device to be
        // adjusted to the fragment size above.
        if (pa_stream_connect_record (stream, device.c_str(), &attr,
                                      (pa_stream_flags_t) (PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY)) < 0)
            streamEnded (*raw, couldNotStartText ("record", serverError (c)));
    }

    static void onStreamState (pa_stream* s, void* userdata)
    {
        auto& entry = *static_cast<RecordStream*> (userdata);
        auto& self = *entry.owner;

        switch (pa_stream_get_state (s))
        {
            case PA_STREAM_READY:
                // Lets the stream be counted once as live and reported once to the start.
                if (! entry.settled)
                {
                    entry.settled = true;
                    self.liveStreams.fetch_add (1);
                    if (entry.initial)
                        self.initialStreamSettled (true, true, {});
                }
                break;

            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                self.streamEnded (entry, couldNotStartText ("record", serverError (pa_stream_get_context (s))));
                break;

            case PA_STREAM_UNCONNECTED:
            case PA_STREAM_CREATING:
            default:
                break;
        }
    }

    /** A stream the server ended (or that never connected) leaves the sum. */
    void streamEnded (RecordStream& entry, const juce::String& error)
    {
        // A failed connect call and the state callback can both lead here for one stream. The flag
        // keeps the lane from being removed twice and the counters from dropping twice.
        if (entry.dead)
            return;

        entry.dead = true;
        sum.removeLane (entry.lane);

        // A settled stream was counted as live when it became ready. One that ends before that was
        // never counted and instead settles as failed, which may complete the start.
        if (entry.settled)
        {
            liveStreams.fetch_sub (1);
        }
        else
        {
            entry.settled = true;
            if (entry.initial)
                initialStreamSettled (true, false, error);
        }

        // Freed on the next turn of the loop, outside this stream's own callback.
        pa_mainloop_api_once (pa_threaded_mainloop_get_api (loop), &AppCapture::releaseEndedStreams, this);
    }

    // Sweeps out all dead entries at once. When two streams end in the same turn, the first of the
    // two scheduled calls frees both and the second finds nothing to do.
    static void releaseEndedStreams (pa_mainloop_api*, void* userdata)
    {
        auto& self = *static_cast<AppCapture*> (userdata);

        for (auto it = self.streams.begin(); it != self.streams.end();)
        {
            if ((*it)->dead)
            {
                // The library can hold its own reference to the stream for a while, so the
                // callbacks are cleared before the entry they point to is erased.
                pa_stream_set_read_callback ((*it)->stream, nullptr, nullptr);
                pa_stream_set_state_callback ((*it)->stream, nullptr, nullptr);
                pa_stream_unref ((*it)->stream);
                it = self.streams.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Books the result of one stream from the first list; later streams pass through without
    // effect. The counters change before maybeReady looks at them, and the first error that has a
    // text is kept for the case that none gets ready.
    void initialStreamSettled (bool initial, bool ready, const juce::String& error)
    {
        if (! initial)
            return;

        --pendingInitial;
        if (ready)
            ++initialReady;
        else if (firstStreamError.isEmpty())
            firstStreamError = error;

        maybeReady();
    }

    /** The packets of one stream: peeked, summed with the others and delivered, then dropped. */
    static void onRead (pa_stream* s, size_t, void* userdata)
    {
        auto& entry = *static_cast<RecordStream*> (userdata);
        const void* data = nullptr;
        size_t bytes = 0;

        // A size of zero means that the buffer is empty, and then nothing may be dropped. Null
        // data with a size is a hole, which has to be passed on and dropped like a packet.
        while (pa_stream_peek (s, &data, &bytes) == 0 && bytes > 0)
        {
            // A dead stream has given its lane back, so its remaining packets are drained without
            // being added. 3840 bytes make 480 frames.
            if (! entry.dead)
                entry.owner->addPacket (entry.lane, data, (int) (bytes / (size_t) bytesPerFrame));

            pa_stream_drop (s);
        }
    }

    void addPacket (int lane, const void* data, int frames) noexcept
    {
        // Null data is a hole in the stream: silence of its length.
        if (data == nullptr || reinterpret_cast<std::uintptr_t> (data) % alignof (float) == 0)
            return sum.addFrames (lane, static_cast<const float*> (data), frames);

        // Samples off their alignment go through a small copy.
        float aligned[2 * 256];
        const auto* bytes = static_cast<const unsigned char*> (data);

        // The copy holds 256 stereo frames, so a packet of 600 goes through as 256, 256 and 88.
        while (frames > 0)
        {
            const int n = std::min (frames, 256);
            std::memcpy (aligned, bytes, (size_t) n * (size_t) bytesPerFrame);
            sum.addFrames (lane, aligned, n);
            bytes += (size_t) n * (size_t) bytesPerFrame;
            frames -= n;
        }
    }

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool loopRunning = false;

    // Belongs to the loop thread while that runs; the destructor uses it after the join.
    std::vector<std::unique_ptr<RecordStream>> streams;
    bool initialListDone = false;
    int pendingInitial = 0, initialFound = 0, initialReady = 0;
    juce::String firstStreamError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppCapture)
};

//==============================================================================
AppCapture* openAppCapture (const std::vector<std::uint32_t>& processIds, DeliverFunction deliver, void* user,
                            double* rate, juce::String* error, const CaptureTimeouts& timeouts)
{
    auto setError = [error] (const juce::String& text)
    {
        if (error != nullptr)
            *error = text;
    };

    if (processIds.empty())
    {
        setError (noProcessText);
        return nullptr;
    }

    // Owned here until the start has succeeded, so each early return runs the destructor, which
    // copes with a capture that is only partly built.
    auto capture = std::make_unique<AppCapture> (processIds, deliver, user);

    if (const auto problem = capture->prepare(); problem.isNotEmpty())
    {
        setError (problem);
        return nullptr;
    }

    // The event is signalled by failures too, so started has to be checked as well. It is read
    // after a successful wait, when the loop thread has finished writing it.
    if (capture->readyEvent.wait (timeouts.readyMs) && capture->started)
    {
        if (rate != nullptr)
            *rate = capture->rate;
        return capture.release();
    }

    // Failed, or no answer in time: the loop thread is joined before its result is read.
    capture->stopLoop();
    // A failure that arrived just after the wait gave up is still reported with its own text. A
    // start that succeeded too late counts as timed out, and the capture is destroyed on return.
    setError (capture->signalled && ! capture->started && capture->errorText.isNotEmpty() ? capture->errorText
                                                                                         : juce::String (timedOutText));
    return nullptr;
}

void closeAppCapture (AppCapture* capture)
{
    // Raised before the destructor joins the loop thread, so that callbacks running in the
    // meantime open no new streams.
    if (capture != nullptr)
        capture->stopRequested.store (true);

    delete capture;
}

// Can be 0 in a running capture, when the application plays nothing at the moment.
int recordingStreams (const AppCapture& capture)
{
    return capture.liveStreams.load();
}

} // namespace ondrel::appcap
