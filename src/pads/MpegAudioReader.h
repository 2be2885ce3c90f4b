#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel
{

/** A reader of MPEG audio (MP3, and layers 1 and 2) decoded by libmpg123, the decoder
    the sample pads and the player use instead of the framework's MP3 reader, which
    writes past its arrays on damaged frames. It takes the stream (deleted with the
    reader, or at once when it cannot be read), reads the whole stream once to learn its
    exact length, and gives 32-bit float samples; a read past what the stream decodes
    to fills the rest with silence, lowers lengthInSamples to where the sound ends and
    returns false. Null when the stream is no MPEG audio that decodes. `claimedFrames`
    (when given) gets what the stream's Xing, Info or VBRI header says it holds, less
    the encoder's delay and padding, when that is more than a frame beyond its length
    (a cut stream), else its length. One thread at a time. */
std::unique_ptr<juce::AudioFormatReader> createMpegAudioReader (juce::InputStream* source, juce::int64* claimedFrames = nullptr);

/** The format name of those readers. */
inline constexpr const char* mpegAudioFormatName = "MPEG audio file";

} // namespace ondrel
