#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ondrel
{

/** A reader of FLAC streams decoded by libFLAC, the decoder the sample pads and the
    player use instead of the framework's FLAC reader, which plays a stream it cannot
    decode as silence for as long as its header claims. It takes the stream (deleted with
    the reader, or at once when it cannot be read) and gives the stream's integer samples.

    Its length is STREAMINFO's total of frames, or, when that is 0 (unknown), what one
    decoding of the whole stream gives. Only intact frames count as sound: a frame whose
    check sum fails (libFLAC gives it as silence) plays as that silence inside the sound,
    but a run of them lasting 65536 frames or more, like the end of the stream, ends the
    sound after the last intact frame. When a read finds that the sound ends sooner than
    lengthInSamples, lengthInSamples drops to where it ends, the rest of the read is
    silence and the read returns false.

    Null when the stream is no FLAC with a STREAMINFO of 1 .. 8 channels, 4 .. 32 bits
    and a rate, or when its first frames give no intact frame. Reading is sequential: a
    read before the current position decodes again from the start. One thread at a time. */
std::unique_ptr<juce::AudioFormatReader> createFlacAudioReader (juce::InputStream* source);

/** The format name of those readers (the framework's FLAC reader's own). */
inline constexpr const char* flacAudioFormatName = "FLAC file";

} // namespace ondrel
