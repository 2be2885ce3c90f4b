#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/*  The one way into an audio file from outside: every sample a pad decodes and every
    take the player reads opens here, never with a framework reader straight on the file.

    - The decoder is chosen by what the file is, not tried in turn: bytes that begin as
      a WAV, AIFF, FLAC or Ogg file name their format; otherwise the FLAC or Ogg Vorbis
      decoder its extension names, then the MP3 decoder when the bytes begin as MP3 (an
      ID3 tag or an MPEG audio frame). No decoder sees bytes that are none of these, and
      the MP3 decoder never sees anything but MP3. MPEG audio is decoded by libmpg123
      (MpegAudioReader) and FLAC by libFLAC (FlacAudioReader), not by the framework's
      readers of them.
    - A WAV (RIFF, RF64) or AIFF (FORM) file's chunks are walked first: a chunk that runs
      past the end of the file (the sample data excepted: a cut file is read as far as
      it goes), an iXML or axml text that is not well-formed UTF-8, or a format the
      framework cannot read right (samples other than integers of 8, 16, 24 or 32 bits
      or floats of 32, an AIFC compression other than none, byte-swapped or 32-bit float,
      more than 64 channels) refuses the file. The framework's reader then sees the
      format and sample-data chunks only, laid out afresh with the data's true length
      (an extensible WAV's channel mask left out), so no metadata reader of the
      framework ever runs on outside bytes.
    - The length is bounded by what the file's bytes can hold: for WAV and AIFF the
      whole frames of the sample data really there, for the compressed formats the most
      frames their smallest frames code per byte, and what their decoder delivers. A
      FLAC or MPEG stream whose first frames give no sound is refused. Reading stops at
      the first read the file cannot fill; for an Ogg Vorbis file, once its decoder has
      met the end of the file, at the last sound before 65536 frames of the framework's
      silence.
    - Samples that are not finite (NaN, infinity) read as 0, and float samples beyond
      ±heldSampleLimit as that limit.

    Any thread, one reader on one thread at a time; opening reads the file's chunk
    headers and blocks for the file access only.
*/

/** What a file's name or first bytes say it holds. */
enum class AudioFileKind
{
    unknown,
    wav,
    aiff,
    flac,
    oggVorbis,
    mp3
};

/** The most channels a file read here may have (the mixer uses two). */
constexpr int maxAudioFileChannels = 64;

/** The largest |sample| a file read here gives, +60 dBFS: far above the peaks of any real
    recording, float files over full scale included, and far enough below the largest
    float that gains and the pads' and player's interpolation cannot overflow. */
constexpr float heldSampleLimit = 1000.0f;

/** The highest sample rate a file read here may have, in Hz. */
constexpr double highestAudioFileRate = 768000.0;

/** The kind the file's extension names (".wav" and ".bwf", ".aif" and ".aiff", ".flac",
    ".ogg", ".mp3", in any case); unknown for any other. */
AudioFileKind audioFileKindOfName (const juce::File& file);

/** The kind the first bytes say: "RIFF" or "RF64" with "WAVE", "FORM" with "AIFF" or
    "AIFC", "fLaC", "OggS", "ID3" or the header of an MPEG audio frame; unknown for any
    other. */
AudioFileKind audioFileKindOfBytes (const void* data, std::size_t size) noexcept;

class CheckedAudioReader;

/** A reader of the file's audio through the checks above, or null when it is no
    regular file, no decoder of `formats` may read it, its chunks are refused, its rate
    is not above 0 and at most 768 kHz, it has no channel or more than 64, or the
    decoder refuses it; `whyNot` (when given) then gets the reason, for logs and tests. */
std::unique_ptr<CheckedAudioReader> openAudioFileSafely (juce::AudioFormatManager& formats, const juce::File& file,
                                                         juce::String* whyNot = nullptr);

/** What the user is told of an audio file that is refused: "Cannot read "<name>".", then
    why in one sentence when the refusal (openAudioFileSafely's `whyNot`) is one the user
    can act on: 64-bit float samples, more than 64 channels, mu-law or A-law, a damaged
    header. */
juce::String unreadableAudioFileText (const juce::String& fileName, const juce::String& whyNot = {});

/** The sentence of a refusal that unreadableAudioFileText adds, translated; empty for the others. */
juce::String refusalReasonText (const juce::String& whyNot);

/** What the user is told of an audio file that holds less than its header names. */
juce::String truncatedAudioFileText (const juce::String& fileName);

//==============================================================================
/**
    A decoder behind the checks above: its lengthInSamples is the bounded length, it
    reads every channel as the decoder of the format does, with samples that are not
    finite made 0 and float samples held to ±heldSampleLimit, and frames past the first
    read the file could not fill, or past the end of what the decoder delivers, as
    silence.
*/
class CheckedAudioReader final : public juce::AudioFormatReader
{
public:
    /** What the file's header says it holds, in frames. */
    juce::int64 claimedFrames() const noexcept { return claimed; }

    /** The frames the file can give: lengthInSamples, lowered when a read finds the file
        ends sooner. */
    juce::int64 readableFrames() const noexcept { return readable; }

    /** True when the header names more frames than the file holds. */
    bool isTruncated() const noexcept { return claimed > readable; }

    /** What the file was opened as. */
    AudioFileKind kind() const noexcept { return fileKind; }

    /** Reads frames 0 .. wanted - 1, `piece` frames at a time, into where `prepare (done,
        frames)` says each piece goes (channel 1, and channel 2 when the file has two or
        more; it may grow the storage first), up to the first read the file cannot fill;
        the frames read. */
    int readUpTo (int wanted, int piece, const std::function<std::array<float*, 2> (int done, int frames)>& prepare);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    friend std::unique_ptr<CheckedAudioReader> openAudioFileSafely (juce::AudioFormatManager&, const juce::File&, juce::String*);

    class Source;

    CheckedAudioReader (std::unique_ptr<juce::AudioFormatReader> reader, Source& source, AudioFileKind kind,
                        juce::int64 claimedFrames, juce::int64 boundFrames, juce::int64 dataStart, int bytesPerFrame);

    /** After the framework's Vorbis decoder met the end of the file: ends the readable
        frames at the last sound before a long silence. */
    void endAtDecoderSilence (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples);

    /** The silence, in frames, after which the Vorbis decoder that met the end gives nothing more. */
    static constexpr juce::int64 silenceAfterTheEnd = 65536;

    std::unique_ptr<juce::AudioFormatReader> inner;
    Source& source;
    const AudioFileKind fileKind;
    const juce::int64 claimed;
    juce::int64 readable;
    const juce::int64 dataStart;   ///< where the frames start in the source (uncompressed kinds), else -1
    const int bytesPerFrame;
    int endsMetAtOpen = 0;
    /** The first frame read after the decoder met the end (-1: not met), the end of the
        last sound since, and the silence read after it, in frames. */
    juce::int64 dryFrom = -1, lastSoundEnd = -1, silentRun = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedAudioReader)
};

} // namespace ondrel
