#include "pads/MpegAudioReader.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace ondrel
{
namespace
{
ssize_t readFromStream (void* stream, void* buffer, size_t bytes)
{
    const auto wanted = (int) std::min<size_t> (bytes, INT_MAX);
    return static_cast<juce::InputStream*> (stream)->read (buffer, wanted);
}

off_t seekInStream (void* handle, off_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (handle);
    const auto base = whence == SEEK_CUR ? stream->getPosition() : whence == SEEK_END ? stream->getTotalLength() : 0;
    const auto target = base + (juce::int64) offset;
    if (target < 0 || ! stream->setPosition (target))
        return -1;
    return (off_t) stream->getPosition();
}

class MpegAudioReader final : public juce::AudioFormatReader
{
public:
    explicit MpegAudioReader (juce::InputStream* source) : juce::AudioFormatReader (source, mpegAudioFormatName)
    {
        static const bool initialised = mpg123_init() == MPG123_OK;
        handle = initialised ? mpg123_new (nullptr, nullptr) : nullptr;
        if (handle == nullptr)
            return;

        // Quiet, float output of whatever rate and channels the stream has, then that one
        // format alone, so that a frame of another format ends the decoding.
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0.0);
        mpg123_format_none (handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates (&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        if (mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, input) != MPG123_OK)
            return;

        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 || channels > 2
            || encoding != MPG123_ENC_FLOAT_32)
            return;

        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, encoding);

        // The exact length: the whole stream is read once.
        if (mpg123_scan (handle) != MPG123_OK)
            return;
        const auto length = mpg123_length (handle);
        if (length <= 0 || mpg123_seek (handle, 0, SEEK_SET) < 0)
            return;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = (juce::int64) length;
        opened = true;
    }

    ~MpegAudioReader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                           lengthInSamples);
        if (numSamples <= 0)
            return true;

        const auto silenceFrom = [&] (int done)
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    std::fill (destChannels[c] + startOffsetInDestBuffer + done, destChannels[c] + startOffsetInDestBuffer + numSamples, 0);
            return false;
        };

        if (position != startSampleInFile)
        {
            if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) < 0)
                return silenceFrom (0);
            position = startSampleInFile;
        }

        const auto channels = (int) numChannels;
        int done = 0, formatNotices = 0;
        while (done < numSamples)
        {
            const auto frames = std::min (numSamples - done, framesPerRead);
            size_t bytes = 0;
            const auto result = mpg123_read (handle, buffer, (size_t) (frames * channels) * sizeof (float), &bytes);
            const auto got = std::min (frames, (int) (bytes / (sizeof (float) * (size_t) channels)));

            // The decoder says once, without data, which format it gives (the one set above).
            if (result == MPG123_NEW_FORMAT && got == 0 && ++formatNotices <= 2)
                continue;

            for (int c = 0; c < numDestChannels; ++c)
                if (auto* out = reinterpret_cast<float*> (destChannels[c]))
                    for (int i = 0; i < got; ++i)
                        out[startOffsetInDestBuffer + done + i] = buffer[i * channels + std::min (c, channels - 1)];

            done += got;
            position += got;

            if (got == 0 || (result != MPG123_OK && done < numSamples))
                return done < numSamples ? silenceFrom (done) : true;
        }

        return true;
    }

private:
    static constexpr int framesPerRead = 1152 * 4;

    mpg123_handle* handle = nullptr;
    bool opened = false;
    juce::int64 position = 0;
    float buffer[framesPerRead * 2] = {};
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> createMpegAudioReader (juce::InputStream* source)
{
    auto reader = std::make_unique<MpegAudioReader> (source);
    if (! reader->isOpen())
        return {};
    return reader;
}

} // namespace ondrel
