#include "pads/FlacAudioReader.h"

#include "pads/DecodedStreamReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

namespace ondrel
{
namespace
{
/** A run of damaged frames this long (in frames) ends the sound, as the stream's end does. */
constexpr juce::int64 damagedRunThatEnds = 65536;

/** process_single calls in a row that may give no frame before the decoder counts as done
    (each either decodes a frame or ends at the end of the stream or on an error). */
constexpr int callsWithoutFrame = 8;

class FlacAudioReader final : public DecodedStreamReader
{
public:
    explicit FlacAudioReader (juce::InputStream* source) : DecodedStreamReader (source, flacAudioFormatName)
    {
        decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder, readBytes, seekTo, tellPosition, streamLength, atEnd, takeFrame, takeMetadata,
                                                 noteError, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveInfo)
            return;

        if (info.channels < 1 || info.channels > 8 || info.bits_per_sample < 4 || info.bits_per_sample > 32 || info.sample_rate == 0)
            return;

        sampleRate = (double) info.sample_rate;
        numChannels = info.channels;
        bitsPerSample = info.bits_per_sample;
        usesFloatingPointData = false;

        auto total = (juce::int64) info.total_samples;
        if (total == 0)
        {
            // No total in the header: the sound the whole stream gives, decoded once.
            scanning = true;
            while (decodeBlock()) {}
            scanning = false;
            total = soundEnd;
            if (! restart())
                return;
        }

        // Its first frames must give sound: a stream of damaged frames is no FLAC that decodes.
        while (soundEnd == 0 && decodeBlock()) {}
        if (soundEnd == 0 || total <= 0)
            return;

        lengthInSamples = total;
        opened = true;
    }

    ~FlacAudioReader() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

private:
    int decode (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                int numSamples) override
    {
        // Nothing comes before the first frame.
        int done = (int) std::clamp<juce::int64> (-startSampleInFile, 0, numSamples);
        for (int c = 0; c < numDestChannels && done > 0; ++c)
            if (auto* out = destChannels[c])
                std::fill_n (out + startOffsetInDestBuffer, done, 0);
        auto at = startSampleInFile + done;

        while (done < numSamples)
        {
            const auto blockEnd = blockStart + blockFrames;
            if (at >= blockStart && at < blockEnd)
            {
                const auto n = (int) std::min<juce::int64> (numSamples - done, blockEnd - at);
                const auto from = (std::size_t) (at - blockStart);
                for (int c = 0; c < numDestChannels; ++c)
                    if (auto* out = destChannels[c])
                    {
                        if (c < (int) numChannels)
                            std::copy_n (block[(std::size_t) c].data() + from, n, out + startOffsetInDestBuffer + done);
                        else
                            std::fill_n (out + startOffsetInDestBuffer + done, n, 0);
                    }

                done += n;
                at += n;
            }
            else if (at < blockStart ? ! restart() : ! decodeBlock())
            {
                break;
            }
        }

        if (ended)
            lengthInSamples = std::min (lengthInSamples, soundEnd);
        return done;
    }

    /** Decodes the next frame (or frames: libFLAC may give a damaged frame and the next in
        one call) into the block in place of what it held; false once the sound has ended. */
    bool decodeBlock()
    {
        if (ended)
            return false;

        blockStart = decodedEnd;
        blockFrames = 0;
        const auto before = framesTaken;
        for (int i = 0; i < callsWithoutFrame && framesTaken == before; ++i)
            if (FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM
                || ! FLAC__stream_decoder_process_single (decoder))
                break;

        // The silence that fills a run lost to sync comes in the call that finds sync again.
        if (framesTaken != before)
            syncLost = false;

        if (framesTaken == before || runEnded)
        {
            ended = true;
            return false;
        }
        return true;
    }

    /** Back to the first frame. */
    bool restart()
    {
        blockStart = blockFrames = decodedEnd = soundEnd = damagedRun = 0;
        damagedToCome = 0;
        ended = runEnded = syncLost = false;

        if (! FLAC__stream_decoder_reset (decoder) || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
        {
            ended = true;
            return false;
        }
        return true;
    }

    FLAC__StreamDecoderWriteStatus take (const FLAC__Frame& frame, const FLAC__int32* const* buffer)
    {
        // A frame of another layout than the header's ends the stream.
        const auto& h = frame.header;
        if (h.blocksize == 0 || h.channels != numChannels || h.bits_per_sample != bitsPerSample || h.sample_rate != info.sample_rate)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        // libFLAC reports each frame whose check sum fails as it skips it, and a run of
        // bytes where it lost sync once, and gives all the frames skipped as silence once
        // it finds the next intact frame, just before that one: a frame that holds sound
        // is none of them.
        const auto n = (int) h.blocksize;
        const bool damaged = (damagedToCome > 0 || syncLost) && isSilent (buffer, n);
        if (! damaged)
            syncLost = false;
        damagedToCome = damaged ? std::max<juce::int64> (0, damagedToCome - 1) : 0;

        const auto offset = (std::size_t) blockFrames;
        blockFrames += n;
        decodedEnd += n;
        damagedRun = damaged ? damagedRun + n : 0;
        // One call of the decoder may give a long run and the frames after it: the sound
        // ends with the run all the same.
        runEnded = runEnded || damagedRun >= damagedRunThatEnds;
        soundEnd = damaged || runEnded ? soundEnd : decodedEnd;
        ++framesTaken;

        if (scanning)
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;

        try
        {
            block.resize (numChannels);
            const auto shift = 32 - (int) bitsPerSample;
            for (std::size_t c = 0; c < block.size(); ++c)
            {
                auto& channel = block[c];
                if (channel.size() < offset + (std::size_t) n)
                    channel.resize (offset + (std::size_t) n);

                // Left-justified, as the framework's readers give integer samples.
                for (int i = 0; i < n; ++i)
                    channel[offset + (std::size_t) i] = (int) ((std::uint32_t) buffer[c][i] << shift);
            }
        }
        catch (const std::bad_alloc&)
        {
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    bool isSilent (const FLAC__int32* const* buffer, int n) const noexcept
    {
        for (unsigned c = 0; c < numChannels; ++c)
            if (std::any_of (buffer[c], buffer[c] + n, [] (FLAC__int32 v) { return v != 0; }))
                return false;
        return true;
    }

    static FlacAudioReader& self (void* data) { return *static_cast<FlacAudioReader*> (data); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        const auto got = self (data).input->read (buffer, (int) std::min<size_t> (*bytes, INT_MAX));
        *bytes = (size_t) std::max (got, 0);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekTo (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        return offset <= (FLAC__uint64) LLONG_MAX && self (data).input->setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellPosition (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) std::max<juce::int64> (self (data).input->getPosition(), 0);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus streamLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        *length = (FLAC__uint64) std::max<juce::int64> (self (data).input->getTotalLength(), 0);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data) { return self (data).input->isExhausted(); }

    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[],
                                                     void* data)
    {
        return self (data).take (*frame, buffer);
    }

    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        auto& reader = self (data);
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && ! reader.haveInfo)
        {
            reader.info = metadata->data.stream_info;
            reader.haveInfo = true;
        }
    }

    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        // libFLAC gives a frame whose check sum fails, and the frames of a run where it lost
        // sync (their bytes or their headers damaged), as silence.
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            ++self (data).damagedToCome;
        else if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC || status == FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER)
            self (data).syncLost = true;
    }

    FLAC__StreamDecoder* decoder = nullptr;
    FLAC__StreamMetadata_StreamInfo info {};
    bool haveInfo = false, scanning = false;

    /** The frames the last decoding gave, left-justified, and where they lie in the stream. */
    std::vector<std::vector<int>> block;
    juce::int64 blockStart = 0, blockFrames = 0;
    /** The frames decoded so far, the end of the last intact one, the damaged ones since. */
    juce::int64 decodedEnd = 0, soundEnd = 0, damagedRun = 0;
    juce::int64 framesTaken = 0;
    /** Frames whose check sum failed that libFLAC has not given yet (as silence). */
    juce::int64 damagedToCome = 0;
    /** Sync was lost: the silence libFLAC gives before the next frame with sound is damaged. */
    bool syncLost = false;
    bool ended = false, runEnded = false;
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> createFlacAudioReader (juce::InputStream* source)
{
    auto reader = std::make_unique<FlacAudioReader> (source);
    if (! reader->isOpen())
        return {};
    return reader;
}

} // namespace ondrel
