// Recording into a pad: arming the take buffers, the engine's copy after every block, and
// collecting the take as a trimmed WAV file that the pad then plays.

#include "pads/SamplePads.h"

#include "core/AppFolders.h"
#include "core/Translation.h"
#include "platform/NoFollowFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ondrel
{
namespace
{
constexpr float silenceThreshold = 0.0031622776f;   // 10^(-2.5), -50 dBFS
constexpr int shortestTake = 64;
constexpr int mostTakesPerSecond = 1000;

// Swapping with an empty temporary hands the memory back at once, where clear() would keep the
// capacity allocated.
void releaseBuffers (SamplePads::RecordingTap& tap)
{
    std::vector<float>().swap (tap.left);
    std::vector<float>().swap (tap.right);
}

/** A new, empty file "Rec_<time>.wav" in the folder ("Rec_<time> (2).wav" and so on
    when a take of the same second is there), made by this call; none when it cannot be made. */
juce::File newTakeFile (const juce::File& folder, juce::int64 nowMillis)
{
    const auto stem = "Rec_" + juce::Time (nowMillis).formatted ("%Y%m%d_%H%M%S");
    for (int n = 1; n <= mostTakesPerSecond; ++n)
    {
        const auto file = folder.getChildFile (stem + (n == 1 ? juce::String() : " (" + juce::String (n) + ")") + ".wav");
        // Creating exclusively makes the check and the claim one step. A failure with the file
        // present means the name is taken, so the next number is tried.
        if (createNewFileExclusively (file))
            return file;
        if (! file.exists())
            return {};   // not taken, yet it could not be made: the folder refuses
    }
    return {};
}

bool writeTake (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right, int frames, double rate)
{
    // The stream opens at the end of an existing file, which is the start here because
    // newTakeFile() has just made it empty.
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    // The writer gets a bare pointer, so until it is known to exist the unique_ptr keeps the
    // stream and frees it on the early return. Releasing it sooner would leak it when no writer is
    // made.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();   // the writer owns it now

    const float* channels[] = { left.data(), right.data() };
    const bool ok = writer->writeFromFloatArrays (channels, 2, frames);
    writer.reset();     // completes the header and closes the file
    return ok;
}
} // namespace

//==============================================================================
void SamplePads::RecordingTap::feed (const float* sourceLeft, const float* sourceRight, int n) noexcept
{
    const auto now = state.load (std::memory_order_acquire);

    // stopRecording() only asks; the stop is completed here, between two copies, and the block
    // that comes with it is not recorded.
    if (now == stopAsked)
    {
        state.store (finished, std::memory_order_release);
        return;
    }

    if (now != recording || n <= 0)
        return;

    const int before = writePosition.load (std::memory_order_relaxed);
    // The last block is cut to the room left: with a capacity of 1000, 900 frames written and n =
    // 256, 100 are copied, and 1156 >= 1000 then finishes the take below.
    const int count = std::min (n, capacity - before);

    if (count > 0)
    {
        // The buffers were sized before the state became 1; a short one is never written past.
        const bool room = (int) left.size() >= before + count && (int) right.size() >= before + count;
        // Without a source the position still advances over the zeros from startRecording(), so a
        // gap stays in the take as silence of the same length.
        if (room && sourceLeft != nullptr)
        {
            std::memcpy (left.data() + before, sourceLeft, sizeof (float) * (size_t) count);
            std::memcpy (right.data() + before, sourceRight != nullptr ? sourceRight : sourceLeft, sizeof (float) * (size_t) count);
        }
        writePosition.store (before + count, std::memory_order_release);
    }

    if ((juce::int64) before + n >= (juce::int64) capacity)
    {
        auto expected = recording;
        // Exchanged rather than stored, so a stop asked during the copy is not overwritten; the
        // next call then finishes the take.
        state.compare_exchange_strong (expected, finished, std::memory_order_acq_rel);
    }
}

//==============================================================================
bool SamplePads::startRecording (int pad, int sourceId)
{
    auto& tap = recordingTap;
    const auto now = tap.state.load (std::memory_order_acquire);
    // A finished take still waits in the buffers for finishRecording(), so it blocks a new one
    // too.
    if (now == RecordingTap::recording || now == RecordingTap::stopAsked || now == RecordingTap::finished || sourceId <= 0)
        return false;

    const double rate = sampleRate.load();
    // Written as a negated comparison so that a NaN rate is refused as well.
    if (! (rate > 0.0) || rate > highestSampleRate)
        return false;

    try
    {
        const auto capacity = (int) (rate * longestRecordingSeconds);
        tap.left.assign ((size_t) capacity, 0.0f);
        tap.right.assign ((size_t) capacity, 0.0f);
        tap.capacity = capacity;
    }
    catch (const std::bad_alloc&)
    {
        // The left buffer may have been allocated before the right one failed, so both are freed.
        // The state is untouched, and a later start can try again.
        releaseBuffers (tap);
        tap.capacity = 0;
        return false;
    }

    tap.rate = rate;
    tap.writePosition.store (0, std::memory_order_relaxed);
    tap.source.store (sourceId, std::memory_order_relaxed);
    recordPad = pad;
    recordingError = {};
    // Stored last: from here feed() may write, and its acquire load makes the capacity, buffers
    // and zero position above visible to it.
    tap.state.store (RecordingTap::recording, std::memory_order_release);
    return true;
}

void SamplePads::stopRecording() noexcept
{
    auto expected = RecordingTap::recording;
    recordingTap.state.compare_exchange_strong (expected, RecordingTap::stopAsked, std::memory_order_acq_rel);
}

void SamplePads::setDeviceRate (double rate) noexcept
{
    sampleRate.store (rate);

    // A take must stay at one rate: a device that comes back at another one ends it.
    auto& tap = recordingTap;
    // Trying recording first and stopAsked second also catches a stop that arrives between the two
    // exchanges. In other states neither matches, so an old tap.rate does no harm.
    for (auto running : { RecordingTap::recording, RecordingTap::stopAsked })
        if (tap.rate != rate)
            tap.state.compare_exchange_strong (running, RecordingTap::finished, std::memory_order_acq_rel);
}

// Returns the pad that got the take, or -1. recordingError tells a failure from having nothing to
// collect, as a take that is unfinished or under 64 frames sets no text.
int SamplePads::finishRecording()
{
    auto& tap = recordingTap;
    if (tap.state.load (std::memory_order_acquire) != RecordingTap::finished)
        return -1;

    recordingError = {};
    int count = std::min (tap.capacity, tap.writePosition.load (std::memory_order_acquire));
    const int pad = recordPad;
    const double rate = tap.rate;
    // From here startRecording() would accept a new take and refill these buffers, so the two must
    // not run at the same time.
    tap.state.exchange (RecordingTap::idle, std::memory_order_acq_rel);

    if (count < shortestTake)
    {
        releaseBuffers (tap);
        return -1;
    }

    auto& l = tap.left;
    auto& r = tap.right;
    auto loud = [&] (int i) { return std::abs (l[(size_t) i]) >= silenceThreshold || std::abs (r[(size_t) i]) >= silenceThreshold; };

    int first = 0;
    while (first < count && ! loud (first))
        ++first;

    // A take with no loud frame skips the trimming and is written whole.
    if (first < count)
    {
        int last = first;
        if (first >= count - 1)
            last = count - 1;
        else
            for (int i = count - 1; i > first; --i)
                if (loud (i))
                {
                    last = i;
                    break;
                }

        // Keeps 30 ms after the last loud frame and 5 ms before the first. At 48000 Hz, with loud
        // frames from 10000 to 50000 in a take of 96000, last becomes 51440, head 9760 and newLast
        // 41680, so 41681 frames remain.
        last += (int) (rate * 0.03);
        const int head = std::max (first - (int) (rate * 0.005), 0);
        const int newLast = std::min (last, count - 1) - head;

        // newLast is an index counted from head. If too little would remain, the take stays
        // untrimmed.
        if (newLast >= shortestTake)
        {
            // Only the front is erased; the end is cut by the smaller count passed to writeTake().
            l.erase (l.begin(), l.begin() + head);
            r.erase (r.begin(), r.begin() + head);
            count = newLast + 1;
        }
    }

    const auto folder = padsRootFolder().getChildFile ("Recording");
    folder.createDirectory();

    const auto file = newTakeFile (folder, clock.currentTimeMillis());
    const bool written = file != juce::File() && writeTake (file, l, r, count, rate);
    releaseBuffers (tap);

    if (! written)
    {
        // Removes the empty or partly written file; when none could be made there is nothing to
        // delete.
        if (file != juce::File())
            file.deleteFile();
        recordingError = translate ("Could not write the recording");
        return -1;
    }

    // The WAV file is not deleted here when loading fails, so the recorded audio is still in the
    // folder.
    if (! loadSample (pad, file))
    {
        recordingError = translate ("Could not load the recording");
        return -1;
    }
    return pad;
}

} // namespace ondrel
