#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  Why one of the user's writes failed, in the words every failed save's box uses (a
    project, a template, a preset, a kit, the settings). Any thread; the texts are
    translated.
*/

/** Why a write failed with the system's error number (errno), in a sentence for the user:
    a full disk, a disk that can only be read, a folder that may not be written to, a disk
    that did not answer, or the system's own text. */
juce::String writeFailureReason (int error);

/** The message, then on a line of its own writeFailureReason of the error; the message
    alone for error 0 (a failure whose reason is not known). */
juce::String withWriteFailureReason (const juce::String& message, int error);

/** Makes the folder with its missing parents: 0 when it is a folder now, else the
    system's error number of the step that failed (ENOTDIR for a file in the way). */
int makeFolderForWrite (const juce::File& folder);

} // namespace ondrel
