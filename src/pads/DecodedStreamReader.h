#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace ondrel
{

/** The base of the readers whose stream a library of its own decodes (libmpg123, libFLAC)
    and of what the door relies on in them: a read that finds the sound ends sooner than
    lengthInSamples lowers lengthInSamples to where it ends, gives silence for the rest of
    the read and returns false. One thread at a time. */
class DecodedStreamReader : public juce::AudioFormatReader
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    /** True once the constructor found the stream readable. */
    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) final
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples,
                                           lengthInSamples);
        if (numSamples <= 0)
            return true;

        const int done = std::clamp (decode (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples),
                                     0, numSamples);
        if (done == numSamples)
            return true;

        for (int c = 0; c < numDestChannels; ++c)
            if (auto* out = destChannels[c])
                std::fill (out + startOffsetInDestBuffer + done, out + startOffsetInDestBuffer + numSamples, 0);
        return false;
    }

protected:
    /** Fills frames startSampleInFile .. + numSamples (all inside lengthInSamples) of the
        destinations that are not null, in the reader's sample format; the frames filled,
        fewer when the stream gives no more (having lowered lengthInSamples where its sound
        ends) or cannot be read there. */
    virtual int decode (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                        int numSamples) = 0;

    bool opened = false;
};

} // namespace ondrel
