#pragma once

#include "pads/RetroRecorder.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ondrel
{

//==============================================================================
/*  Takes of the recorder of the recent past: saving one as a file, and the messages
    about the recording disk.
*/

/** Writes the take as stereo 24-bit WAV, or AIFF when the name ends in ".aif" or
    ".aiff"; an empty text on success, else the error (a partly written file is
    removed). Never replaces an existing file. Any thread. */
juce::String writeTakeFile (const RetroRecorder::Take& take, const juce::File& file);

/** The translated message that at least 20 GB must stay free on the recording disk,
    with the free size. Any thread. */
juce::String recordingDiskLowText (juce::int64 freeBytes);

/** Shows the text in a warning alert titled "Recording disk" with an "OK" button,
    asynchronously. Message thread. */
void showRecordingDiskAlert (const juce::String& text);

} // namespace ondrel
