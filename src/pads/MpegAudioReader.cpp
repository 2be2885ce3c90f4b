#include "pads/MpegAudioReader.h"

#include "pads/DecodedStreamReader.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

std::uint32_t bigEndian32 (const std::uint8_t* b) noexcept
{
    return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | (std::uint32_t) b[3];
}

/** The frames of sound the stream's first frame says the stream holds, in its Xing or
    Info header (which follows the side information) or its VBRI header (32 bytes after
    the frame header): the MPEG frames it names times the samples of a frame. -1 when the
    stream begins (after an ID3v2 tag) with no layer III frame holding either header. */
juce::int64 framesNamedByHeader (juce::InputStream& in)
{
    std::uint8_t tag[10] = {};
    juce::int64 start = 0;
    if (in.setPosition (0) && in.read (tag, 10) == 10 && std::memcmp (tag, "ID3", 3) == 0)
    {
        const auto size = ((juce::int64) (tag[6] & 0x7f) << 21) | ((tag[7] & 0x7f) << 14) | ((tag[8] & 0x7f) << 7) | (tag[9] & 0x7f);
        start = 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);
    }

    std::uint8_t frame[64] = {};
    if (! in.setPosition (start) || in.read (frame, (int) sizeof (frame)) != (int) sizeof (frame))
        return -1;

    // The sync, layer III, a bit rate that is neither free nor invalid, a known rate.
    const bool layer3 = frame[0] == 0xff && (frame[1] & 0xe0) == 0xe0 && (frame[1] & 0x06) == 0x02 && (frame[1] & 0x18) != 0x08
                        && (frame[2] >> 4) != 0x0f && (frame[2] >> 4) != 0 && ((frame[2] >> 2) & 0x03) != 0x03;
    if (! layer3)
        return -1;

    const bool mpeg1 = (frame[1] & 0x18) == 0x18;
    const bool mono = (frame[3] >> 6) == 3;
    const bool checked = (frame[1] & 0x01) == 0;
    const juce::int64 samplesPerFrame = mpeg1 ? 1152 : 576;
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    for (const int at : { 4 + sideInfo, 4 + sideInfo + (checked ? 2 : 0) })
    {
        const auto* xing = frame + at;
        if ((std::memcmp (xing, "Xing", 4) == 0 || std::memcmp (xing, "Info", 4) == 0) && (bigEndian32 (xing + 4) & 1) != 0)
            return (juce::int64) bigEndian32 (xing + 8) * samplesPerFrame;
    }

    if (std::memcmp (frame + 36, "VBRI", 4) == 0)
        return (juce::int64) bigEndian32 (frame + 36 + 14) * samplesPerFrame;

    return -1;
}

class MpegAudioReader final : public DecodedStreamReader
{
public:
    explicit MpegAudioReader (juce::InputStream* source) : DecodedStreamReader (source, mpegAudioFormatName)
    {
        const auto named = framesNamedByHeader (*input);
        if (! input->setPosition (0))
            return;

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
        claimed = lengthInSamples;

        // The header's frames, less the encoder's delay and padding that the decoder leaves
        // out; more than a frame beyond what the stream decodes to is a cut stream.
        if (named > 0)
        {
            long delay = -1, padding = -1;
            double unused = 0.0;
            mpg123_getstate (handle, MPG123_ENC_DELAY, &delay, &unused);
            mpg123_getstate (handle, MPG123_ENC_PADDING, &padding, &unused);
            const auto expected = named - std::max (delay, 0L) - std::max (padding, 0L);
            if (expected > lengthInSamples + (mpeg1Frames (rate) ? 1152 : 576))
                claimed = expected;
        }

        opened = true;
    }

    /** What the stream's header says it holds, when it says more than it holds; else its length. */
    juce::int64 claimedFrames() const noexcept { return claimed; }

    ~MpegAudioReader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

private:
    int decode (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                int numSamples) override
    {
        if (position != startSampleInFile)
        {
            if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) < 0)
                return 0;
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

            // The stream decodes to less than its scan found: that is where it ends.
            if (got == 0 || (result != MPG123_OK && done < numSamples))
            {
                if (done < numSamples)
                    lengthInSamples = std::min (lengthInSamples, position);
                return done;
            }
        }

        return done;
    }

    static constexpr int framesPerRead = 1152 * 4;

    /** MPEG-1 rates (32, 44.1 and 48 kHz) have frames of 1152 samples, the others 576. */
    static bool mpeg1Frames (long rate) noexcept { return rate >= 32000; }

    mpg123_handle* handle = nullptr;
    juce::int64 position = 0, claimed = 0;
    float buffer[framesPerRead * 2] = {};
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> createMpegAudioReader (juce::InputStream* source, juce::int64* claimedFrames)
{
    auto reader = std::make_unique<MpegAudioReader> (source);
    if (! reader->isOpen())
        return {};
    if (claimedFrames != nullptr)
        *claimedFrames = reader->claimedFrames();
    return reader;
}

} // namespace ondrel
