#pragma once

#include "pads/RetroRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ondrel
{

//==============================================================================
/*  Takes of the recorder and player as files: writing one, reading one back, and the
    texts about the recording disk and the time shared by the recorder window and the
    main window's retrospective save.
*/

/** The free space the recording disk keeps in any case: 20 GiB. */
constexpr juce::int64 recordingDiskReserveBytes = 21474836480LL;

/** Writes the take as stereo 24-bit PCM: AIFF when the extension is ".aif" or ".aiff"
    (any case), WAV otherwise; a file whose extension is none of ".wav", ".aif", ".aiff"
    gets ".wav". Returns an empty text on success, else the translated error ("Nothing
    has been recorded yet." for an empty take); a partly written file is removed. Never
    replaces a file that exists. Any thread; touches no user interface. */
juce::String writeTakeFile (const RetroRecorder::Take& take, const juce::File& file);

/** The translated message that at least 20 GB must stay free on the recording disk,
    with the free size. Any thread. */
juce::String recordingDiskLowText (juce::int64 freeBytes);

/** "Remaining: " with the whole minutes (or hours from 120 minutes on) of stereo 24-bit
    audio at `rate` that fit above the 20 GiB reserve, and the free gigabytes; or
    "Remaining: none (…)" at or below the reserve. Any thread. */
juce::String remainingRecordTimeText (juce::int64 freeBytes, double rate);

/** Minutes, ":" and two digits of seconds of the seconds rounded to whole seconds
    ("0:59", "62:05"); negative or not-a-number seconds count as 0. Any thread. */
juce::String formatMinutesSeconds (double seconds);

/** The most frames a take read from a file may hold: a quarter of the memory as stereo
    float frames ((megabytes + 1) x 32768), but at least ten minutes at the rate and at
    most 1,073,741,823. */
juce::int64 takeFrameLimit (int memoryMegabytes, double rate);

/** What a take file holds by its header, for the list and for loading. */
struct TakeFileInfo
{
    /** Frames: as the header says, but never more than the file's bytes hold; 0 when
        unreadable or without a positive rate. */
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    /** The header names more frames than the file holds. */
    bool truncated = false;

    double seconds() const noexcept { return sampleRate > 0.0 ? (double) frames / sampleRate : 0.0; }
};

/** A reader for the file through openAudioFileSafely (never waits on a pipe, never hands
    the file to a decoder its bytes are not for), else null. Any thread. */
std::unique_ptr<juce::AudioFormatReader> openTakeReader (juce::AudioFormatManager& formats, const juce::File& file);

/** The header of a take file; all 0 when it cannot be read. Any thread. */
TakeFileInfo readTakeFileInfo (juce::AudioFormatManager& formats, const juce::File& file);

/** Reads frames 0 .. min (length, frameLimit) - 1 of the file into a stereo take (a mono
    file in both channels, of more channels the first two), stopping at the first read
    the file cannot fill; null when it cannot be read, holds no readable frame, has no
    positive rate, or the memory cannot be had. `fileFrames` gets the frames the file
    holds, `truncated` (when given) whether its header names more. `keepGoing` (when
    given) is asked before each piece with the frames read and wanted; when it answers
    false the read stops and gives null. Any thread, one call on a `formats` at a time. */
std::shared_ptr<RetroRecorder::Take> readTakeFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                   juce::int64 frameLimit, juce::int64& fileFrames, bool* truncated = nullptr,
                                                   const std::function<bool (int framesRead, int framesWanted)>& keepGoing = {},
                                                   juce::String* whyNot = nullptr);

} // namespace ondrel
