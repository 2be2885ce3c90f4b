#include "pads/TakeFileWriter.h"

#include "platform/DiskSync.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ondrel
{

namespace
{
    constexpr int takeWriterBufferBytes = 16384;
    constexpr int takeBitsPerSample = 24;
    constexpr int takeBytesPerFrame = 2 * takeBitsPerSample / 8;

    // Where the framework's AIFF writer puts the sizes of a file without metadata chunks:
    // FORM's size, COMM's frame count and SSND's size; the samples start at 54.
    constexpr juce::int64 aiffFormSizeAt = 4, aiffFramesAt = 22, aiffSoundSizeAt = 42, aiffHeaderBytes = 54;
}

//==============================================================================
/** Hands the file to the disk on a thread of its own whenever asked, so that the thread
    that writes never waits for the disk. Through a descriptor of its own: a sync covers
    every write made to the file before it, whichever descriptor made them. */
class TakeFileWriter::DiskSync
{
public:
    explicit DiskSync (const juce::File& fileIn)
        : file (fileIn), fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (fd < 0)
            return;

        try
        {
            thread = std::thread ([this] { run(); });
        }
        catch (const std::system_error&)
        {
            ::close (fd);
            fd = -1;
        }
    }

    ~DiskSync()
    {
        if (thread.joinable())
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
            }
            wake.notify_one();
            thread.join();
        }

        // The last header, written as the file was completed, is on the disk before the
        // take counts as finished.
        if (fd >= 0)
        {
            syncToDisk (fd, file, true);
            ::close (fd);
        }
    }

    void request()
    {
        if (! thread.joinable())
            return;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            wanted = true;
        }
        wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return wanted || stopping; });
            if (stopping)
                return;

            wanted = false;
            lock.unlock();
            syncToDisk (fd, file, true);
            lock.lock();
        }
    }

    const juce::File file;
    int fd = -1;
    std::mutex mutex;
    std::condition_variable wake;
    bool wanted = false, stopping = false;
    std::thread thread;
};

//==============================================================================
TakeFileWriter::TakeFileWriter (const Clock& c, bool isAiff) : clock (c), aiff (isAiff) {}

std::unique_ptr<TakeFileWriter> TakeFileWriter::open (const juce::File& file, double sampleRate, const Clock& clock,
                                                      bool* cannotOpen)
{
    if (cannotOpen != nullptr)
        *cannotOpen = true;

    const bool aiff = file.hasFileExtension ("aif;aiff");
    auto fileStream = std::make_unique<juce::FileOutputStream> (file, takeWriterBufferBytes);
    if (! fileStream->openedOk() || fileStream->getPosition() != 0)
        return {};

    if (cannotOpen != nullptr)
        *cannotOpen = false;

    std::unique_ptr<juce::AudioFormat> format;
    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<TakeFileWriter> take (new TakeFileWriter (clock, aiff));
    take->writer.reset (format->createWriterFor (fileStream.get(), sampleRate, 2, takeBitsPerSample, {}, 0));
    if (take->writer == nullptr)
        return {};

    take->stream = fileStream.release();   // the writer owns it now

    // An AIFF header of another layout than the one patched here could not grow with the
    // file: no writer rather than a take that a crash would leave unreadable.
    if (aiff && take->stream->getPosition() != aiffHeaderBytes)
    {
        take->failed = true;
        return {};
    }

    take->sync = std::make_unique<DiskSync> (file);
    take->framesPerHeader = std::max<juce::int64> (1, (juce::int64) (sampleRate * headerIntervalMs / 1000.0));
    // From the first moment on the file is a take that reads, empty.
    if (! take->updateHeader())
        return {};
    return take;
}

TakeFileWriter::~TakeFileWriter()
{
    finish();
}

bool TakeFileWriter::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    if (buffer.getNumChannels() < 1)
        return false;

    return write (buffer.getReadPointer (0), buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0),
                  std::min (numFrames, buffer.getNumSamples()));
}

bool TakeFileWriter::write (const float* left, const float* right, int numFrames)
{
    if (finished || failed || writer == nullptr)
        return false;
    if (numFrames <= 0)
        return true;

    const float* channels[] = { left, right };
    if (! writer->writeFromFloatArrays (channels, 2, numFrames))
    {
        failed = true;
        return false;
    }
    frames += numFrames;

    if (clock.millisecondCounter() - lastHeaderMs >= headerIntervalMs || frames - framesInHeader >= framesPerHeader)
        return updateHeader();

    return true;
}

bool TakeFileWriter::patchAiffHeader()
{
    const auto end = stream->getPosition();
    const auto audioBytes = frames * takeBytesPerFrame;
    const auto bigEndian = [this] (juce::int64 at, juce::int64 value)
    {
        return stream->setPosition (at) && stream->writeIntBigEndian ((int) (juce::uint32) value);
    };

    return bigEndian (aiffFormSizeAt, audioBytes + aiffHeaderBytes - 8)
        && bigEndian (aiffFramesAt, frames)
        && bigEndian (aiffSoundSizeAt, audioBytes + 8)
        && stream->setPosition (end);
}

bool TakeFileWriter::updateHeader()
{
    if (finished || failed || writer == nullptr)
        return false;

    lastHeaderMs = clock.millisecondCounter();
    framesInHeader = frames;

    // The framework's WAV writer rewrites its header on flush, seeking back to the end,
    // which also hands the buffered samples to the file.
    const bool written = aiff ? patchAiffHeader() : writer->flush();
    auto* file = dynamic_cast<juce::FileOutputStream*> (stream);
    if (! written || (file != nullptr && file->getStatus().failed()))
    {
        failed = true;
        return false;
    }

    sync->request();
    return true;
}

bool TakeFileWriter::finish()
{
    if (finished)
        return finishedOk;

    bool ok = ! failed && writer != nullptr;
    if (ok)
    {
        ok = updateHeader();
        // Every byte to the file, and the file to the disk, before it counts as complete.
        if (auto* file = dynamic_cast<juce::FileOutputStream*> (stream))
        {
            file->flush();
            ok = ok && file->getStatus().wasOk();
        }
    }

    finished = true;
    writer.reset();   // writes the same header once more and closes the file
    stream = nullptr;
    sync.reset();
    finishedOk = ok;
    return ok;
}

} // namespace ondrel
