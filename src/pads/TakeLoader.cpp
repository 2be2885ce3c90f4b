/*
 * A load passes from the message thread to one worker thread and back. load() leaves a request
 * under the mutex, run() takes it up and reads without the lock, and the result is posted to the
 * message thread, where deliver() hands it on. A generation number, raised by load(), cancel() and
 * the destructor, ties the steps together: a read or a posted result that carries an older number
 * is dropped. The peak functions at the top serve the waveform, and readTake() computes them
 * together with the take.
 */
#include "pads/TakeLoader.h"

#include "pads/RetroTakes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace ondrel
{

//==============================================================================
float takePeakOf (const RetroRecorder::Take& take, juce::int64 from, juce::int64 to)
{
    const auto& buffer = take.buffer;
    // The range is cut to the frames the take has, so callers may ask past its end; an empty range
    // gives 0.
    from = std::max<juce::int64> (from, 0);
    to = std::min<juce::int64> (to, buffer.getNumSamples());
    if (to <= from || buffer.getNumChannels() <= 0)
        return 0.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < std::min (buffer.getNumChannels(), 2); ++ch)
    {
        // The minimum and maximum are enough: samples from -0.8 to 0.3 give a peak of 0.8.
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, (int) from), (int) (to - from));
        peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
    }
    return peak;
}

std::shared_ptr<const TakeOverview> TakeOverview::of (const RetroRecorder::Take& take, const std::function<bool()>& keepGoing)
{
    auto overview = std::make_shared<TakeOverview>();
    const auto len = (juce::int64) take.buffer.getNumSamples();
    // Rounded up so that a short last block counts: 10000 frames make 3 blocks.
    const auto blocks = (len + blockFrames - 1) / blockFrames;
    overview->peaks.resize ((size_t) blocks);

    // Asked every 256 blocks: about a million frames.
    for (juce::int64 b = 0; b < blocks; ++b)
    {
        if ((b & 255) == 0 && keepGoing && ! keepGoing())
            return {};

        // The last block may reach past the take; takePeakOf cuts it.
        overview->peaks[(size_t) b] = takePeakOf (take, b * blockFrames, (b + 1) * blockFrames);
    }
    return overview;
}

float TakeOverview::peakOf (const RetroRecorder::Take& take, juce::int64 from, juce::int64 to) const
{
    // Only blocks lying wholly inside the range may come from the table. Frames 5000 to 13000 give
    // firstWhole 2 and endWhole 3: block 2 (8192 to 12288) is looked up, and 5000 to 8192 and
    // 12288 to 13000 are read from the take.
    const auto firstWhole = (from + blockFrames - 1) / blockFrames;
    const auto endWhole = std::min<juce::int64> (to / blockFrames, (juce::int64) peaks.size());
    if (endWhole <= firstWhole)
        return takePeakOf (take, from, to);

    float peak = std::max (takePeakOf (take, from, firstWhole * blockFrames), takePeakOf (take, endWhole * blockFrames, to));
    for (auto b = firstWhole; b < endWhole; ++b)
        peak = std::max (peak, peaks[(size_t) b]);
    return peak;
}

//==============================================================================
struct TakeLoader::Shared
{
    // Guards the request fields and `quitting`. The lock is never held during a read, so load()
    // and cancel() need not wait for one.
    std::mutex mutex;
    std::condition_variable wake;
    /** The load asked for and not yet taken up by the thread. */
    bool requested = false, quitting = false;
    juce::File requestedFile;
    int requestedMemory = 0;
    /** Counts loads and cancellations: a read whose number is no longer this one stops. */
    std::atomic<std::uint64_t> generation { 0 };
    std::atomic<int> permille { 0 };
    /** Made on the message thread and only read there. */
    juce::WeakReference<TakeLoader> owner;
    // Set in the constructor, before the thread exists, and not changed afterwards, so it is
    // called without the lock.
    Read read;
    std::thread thread;

    void run()
    {
        for (;;)
        {
            juce::File file;
            int memory = 0;
            std::uint64_t mine = 0;
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait (lock, [this] { return requested || quitting; });
                // Tested before the request is taken, so a load still pending at destruction is
                // not begun.
                if (quitting)
                    return;

                requested = false;
                file = requestedFile;
                memory = requestedMemory;
                // Taken under the same lock as the file, so the number belongs to this request and
                // not to a later one.
                mine = generation.load();
            }

            permille = 0;
            auto result = read (file, memory, [this, mine] (double fraction)
            {
                permille = (int) std::lround (juce::jlimit (0.0, 1.0, fraction) * 1000.0);
                return generation.load() == mine;
            });

            // A cancelled read's take goes here, on this thread, however large.
            if (generation.load() != mine)
                continue;

            // The loader is reached only through the weak reference, on the message thread; if it
            // is gone by then, the result is discarded.
            juce::MessageManager::callAsync ([weak = owner, mine, result = std::move (result)]() mutable
                                             {
                                                 if (auto* loader = weak.get())
                                                     loader->deliver (mine, std::move (result));
                                             });
        }
    }
};

TakeLoader::TakeLoader (std::function<void (Result)> callback, Read readFunction)
    : onLoaded (std::move (callback)), shared (std::make_shared<Shared>())
{
    shared->owner = this;
    shared->read = readFunction ? std::move (readFunction) : Read (&TakeLoader::readTake);
}

TakeLoader::~TakeLoader()
{
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        shared->quitting = true;
        // Makes the read under way stop the next time it asks keepGoing; the join below waits
        // until then.
        ++shared->generation;
    }
    shared->wake.notify_one();
    if (shared->thread.joinable())
        shared->thread.join();

    // Results still queued for the message thread now find a null reference.
    masterReference.clear();
}

void TakeLoader::load (const juce::File& file, int memoryMegabytes)
{
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        ++shared->generation;
        shared->requested = true;
        shared->requestedFile = file;
        shared->requestedMemory = memoryMegabytes;
        shared->permille = 0;
    }
    loading = file;

    // The thread starts with the first load and then serves all later ones. Its raw pointer holds
    // because the destructor joins it before releasing `shared`.
    if (! shared->thread.joinable())
    {
        try
        {
            shared->thread = std::thread ([s = shared.get()] { s->run(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the file is read here.
            cancel();
            // Uses the number cancel() has just set, so deliver() accepts it; here onLoaded runs
            // before load() returns.
            deliver (shared->generation.load(), shared->read (file, memoryMegabytes, [] (double) { return true; }));
            return;
        }
    }
    shared->wake.notify_one();
}

void TakeLoader::cancel()
{
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        ++shared->generation;
        shared->requested = false;
    }
    loading = juce::File();
}

double TakeLoader::progress() const noexcept
{
    return shared->permille.load() / 1000.0;
}

void TakeLoader::deliver (std::uint64_t generation, Result result)
{
    // Checked again because a load() or cancel() may have come while the result was queued.
    if (generation != shared->generation.load())
        return;

    // Cleared before the callback, so that a load() made inside onLoaded keeps its own file here.
    loading = juce::File();
    if (onLoaded)
        onLoaded (std::move (result));
}

//==============================================================================
TakeLoader::Result TakeLoader::readTake (const juce::File& file, int memoryMegabytes,
                                         const std::function<bool (double)>& keepGoing)
{
    Result result;
    result.file = file;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The frame limit depends on the sample rate, so the file is opened once just for that. A rate
    // of 0 still goes on to readTakeFile, which gives the reason for a refusal.
    double rate = 0.0;
    if (auto reader = openTakeReader (formats, file))
        rate = reader->sampleRate;
    result.frameLimit = takeFrameLimit (memoryMegabytes, rate);

    bool stopped = false;
    result.take = readTakeFile (formats, file, result.frameLimit, result.fileFrames, &result.truncated,
                                [&] (int done, int wanted)
                                {
                                    // Once keepGoing has said stop, it is not asked again and the
                                    // answer stays no.
                                    stopped = stopped || ! keepGoing (wanted > 0 ? (double) done / wanted : 1.0);
                                    return ! stopped;
                                },
                                &result.whyNot);

    if (result.take != nullptr && ! stopped)
        result.overview = TakeOverview::of (*result.take, [&] { return keepGoing (1.0); });

    // A stop during the read skips the overview and ends here too, so a result has both take and
    // overview or neither.
    if (result.take != nullptr && result.overview == nullptr)
        result.take.reset();   // stopped while the peaks were taken

    return result;
}

} // namespace ondrel
