#include "pads/TakeFileWriter.h"

#include "platform/DiskSync.h"

#include <algorithm>
#include <cstring>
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

    // The framework's WAV writer of a stereo file reserves room for an RF64 header: RIFF
    // (12), a JUNK chunk as long as ds64 (36), the extensible format (48), the data
    // chunk's header (8); the samples start at 104.
    constexpr juce::int64 wavHeaderBytes = 104, wavDs64At = 12, wavDataHeaderAt = 96;

    // The most a 32-bit size can name.
    constexpr juce::int64 largest32BitSize = 0xffffffffLL;
}

//==============================================================================
/** The writer's view of the file: every call goes to the file, which the take keeps, so
    that the header can still be mended after the framework's writer is gone. With
    `holesForSilence` a block of zeros appended at the end becomes a hole in the file
    (reads as the same zeros, takes no disk: for tests of takes of hours). Once detached,
    it writes nothing more (a take abandoned as a killed program leaves it). */
class TakeFileWriter::FileView final : public juce::OutputStream
{
public:
    FileView (juce::FileOutputStream& f, bool holes) : file (f), holesForSilence (holes) {}

    void flush() override
    {
        if (! detached)
            file.flush();
    }

    bool setPosition (juce::int64 position) override { return detached || file.setPosition (position); }
    juce::int64 getPosition() override { return detached ? 0 : file.getPosition(); }

    bool write (const void* data, size_t size) override
    {
        if (detached)
            return true;

        const auto at = file.getPosition();
        if (holesForSilence && size >= 4096 && at >= end && isSilence (data, size))
        {
            // The file grows over the hole with the next bytes written after it.
            end = at + (juce::int64) size;
            return file.setPosition (end);
        }

        end = std::max (end, at + (juce::int64) size);
        return file.write (data, size);
    }

    void detach() noexcept { detached = true; }

private:
    static bool isSilence (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const char*> (data);
        return bytes[0] == 0 && std::memcmp (bytes, bytes + 1, size - 1) == 0;
    }

    juce::FileOutputStream& file;
    const bool holesForSilence;
    juce::int64 end = 0;
    bool detached = false;
};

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
                                                      bool* cannotOpen, bool holesForSilence)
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
    take->file = std::move (fileStream);
    auto view = std::make_unique<FileView> (*take->file, holesForSilence);
    take->writer.reset (format->createWriterFor (view.get(), sampleRate, 2, takeBitsPerSample, {}, 0));
    if (take->writer == nullptr)
        return {};

    take->stream = view.release();   // the writer owns it now

    // A header of another layout than the one mended here could not grow with the file:
    // no writer rather than a take that a crash would leave unreadable, or one whose
    // sizes would wrap.
    if (take->file->getPosition() != (aiff ? aiffHeaderBytes : wavHeaderBytes))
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

    // An AIFF file names its sizes in 32 bits: it takes no frame past them.
    if (aiff)
        numFrames = (int) std::min<juce::int64> (numFrames, maxAiffFrames - frames);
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

bool TakeFileWriter::mendWavHeader()
{
    // Below 4 GiB of samples the framework's header is right, and it writes an RF64 one
    // itself from there on; but from a little below, its 32-bit RIFF size wraps. From
    // there the header is RF64, the sizes in the ds64 chunk.
    const auto audioBytes = frames * takeBytesPerFrame + (frames * takeBytesPerFrame & 1);
    const auto riffSize = wavHeaderBytes - 8 + audioBytes;
    if (riffSize <= largest32BitSize)
        return true;

    auto& out = *file;
    const auto end = out.getPosition();
    return out.setPosition (0) && out.write ("RF64", 4) && out.writeInt (-1) && out.write ("WAVE", 4)
        && out.setPosition (wavDs64At) && out.write ("ds64", 4) && out.writeInt (28) && out.writeInt64 (riffSize)
        && out.writeInt64 (frames * takeBytesPerFrame) && out.writeInt64 (frames) && out.writeInt (0)
        && out.setPosition (wavDataHeaderAt) && out.write ("data", 4) && out.writeInt (-1)
        && out.setPosition (end);
}

bool TakeFileWriter::updateHeader()
{
    if (finished || failed || writer == nullptr)
        return false;

    lastHeaderMs = clock.millisecondCounter();
    framesInHeader = frames;

    // The framework's WAV writer rewrites its header on flush, seeking back to the end,
    // which also hands the buffered samples to the file.
    const bool written = aiff ? patchAiffHeader() : writer->flush() && mendWavHeader();
    if (! written || file->getStatus().failed())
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
        file->flush();
        ok = ok && file->getStatus().wasOk();
    }

    finished = true;
    writer.reset();   // writes the same header once more
    stream = nullptr;
    if (ok && ! aiff)
    {
        ok = mendWavHeader();
        file->flush();
        ok = ok && file->getStatus().wasOk();
    }
    file.reset();
    sync.reset();
    finishedOk = ok;
    return ok;
}

void TakeFileWriter::abandon()
{
    if (finished)
        return;

    // As a killed program leaves it: what reached the file stays, nothing more is written.
    if (auto* view = dynamic_cast<FileView*> (stream))
    {
        file->flush();
        view->detach();
    }
    finished = true;
    writer.reset();
    stream = nullptr;
    file.reset();
    sync.reset();
}

} // namespace ondrel
