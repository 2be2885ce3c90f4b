#pragma once

#include "platform/Clock.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace ondrel
{

//==============================================================================
/**
    A take file written as it grows: stereo 24-bit PCM, AIFF when the file's extension is
    ".aif" or ".aiff" (any case), WAV otherwise. A WAV take of any length reads: its header
    becomes RF64 (with a ds64 chunk) before its 32-bit sizes would wrap. An AIFF take names
    its sizes in 32 bits: it takes no frame past maxAiffFrames (about 4 h 08 min at 48 kHz),
    and isFull() then tells the recorder to end it. About once a second (`headerIntervalMs`
    by the clock it is given, or as many ms of audio after a pause of the writing thread)
    its header is brought up to date with the frames written so far, and a thread of its
    own hands the file to the disk (fdatasync), so that a program
    that ends without finishing it (killed, crashed, the power gone) leaves a file that
    reads up to then. finish() (or the destructor) completes the file and waits until the
    disk has it.

    One thread writes and finishes it: the thread that records (never the audio thread);
    the header is rewritten on that thread, only the disk's sync waits on the other one.
*/
class TakeFileWriter
{
public:
    /** How often write() brings the header up to date, in ms. */
    static constexpr std::uint32_t headerIntervalMs = 900;

    /** The most frames an AIFF take holds: its sizes stay below 4 GiB, and below where the
        framework's AIFF writer refuses more (0xfff00000 bytes of samples). */
    static constexpr juce::int64 maxAiffFrames = (0xfff00000LL - 6) / 6;

    /** A writer for the file, which must exist and be empty (it is written from its
        start), at the rate; null when the file cannot be opened or no writer be made
        (`cannotOpen` then tells which: true for the file, false for the writer). */
    static std::unique_ptr<TakeFileWriter> open (const juce::File& file, double sampleRate, const Clock& clock,
                                                 bool* cannotOpen = nullptr, bool holesForSilence = false);

    /** Finishes the file when finish() has not. */
    ~TakeFileWriter();

    /** Appends the first `numFrames` frames of the buffer's first two channels (a buffer
        of one channel goes to both); when `headerIntervalMs` have passed since the header
        was last brought up to date, or that much audio was written since, brings it up to
        date. False when the disk refused
        them (every write after that is refused too). */
    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Writes two channels of `numFrames` samples, as write (buffer) does. */
    bool write (const float* left, const float* right, int numFrames);

    /** Brings the header up to date now with every frame written, and asks for the file
        to reach the disk; false when the disk refused it. */
    bool updateHeader();

    /** Completes the file and closes it, then waits until the disk holds it; true when
        every write and the completion went well. Later calls answer the same. */
    bool finish();

    /** Leaves the file as a killed program would: what reached it stays as it is, the
        header as it was last brought up to date (tests). */
    void abandon();

    juce::int64 framesWritten() const noexcept { return frames; }
    /** An AIFF take that holds maxAiffFrames: it takes no more. */
    bool isFull() const noexcept { return aiff && frames >= maxAiffFrames; }
    bool isAiff() const noexcept { return aiff; }
    bool hasFailed() const noexcept { return failed; }

private:
    class DiskSync;
    class FileView;

    TakeFileWriter (const Clock& clock, bool aiff);

    /** The AIFF writer of the framework rewrites its header only when it is destroyed:
        its three sizes are written here, where the header it wrote at the start put them. */
    bool patchAiffHeader();
    /** A WAV header whose RIFF size would wrap becomes RF64, its sizes in the ds64 chunk. */
    bool mendWavHeader();

    const Clock& clock;
    bool aiff = false;
    /** The file, kept past the framework's writer, which writes to it through `stream`. */
    std::unique_ptr<juce::FileOutputStream> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::OutputStream* stream = nullptr;   ///< owned by the writer
    std::unique_ptr<DiskSync> sync;
    juce::int64 frames = 0, framesInHeader = 0, framesPerHeader = 0;
    std::uint32_t lastHeaderMs = 0;
    bool failed = false;
    bool finished = false;
    bool finishedOk = false;

    JUCE_DECLARE_NON_COPYABLE (TakeFileWriter)
};

} // namespace ondrel
