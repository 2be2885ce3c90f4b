#pragma once

#include "core/AppFolders.h"

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  The reset of settings to a fresh installation, across a restart: the Reset window
    has the mixer write the ticked groups as a bit mask into reset_request.txt and quit;
    at the next start, before anything reads a setting, processResetRequest moves what
    the groups name into a dated "Ondrel Reset ..." folder next to the documents folder
    and logs every move in its ResetLog.txt. Nothing is ever deleted that was not first
    copied: a settings file whose copy fails is left as it was, and a folder is removed
    only after every file of it was copied. Links are moved as links, never followed.
    Message thread, during start-up.
*/

/** The groups of the reset mask. */
namespace ResetBits
{
    constexpr int settings = 1;
    constexpr int hardware = 2;
    constexpr int keyCommands = 4;
    constexpr int pluginScanner = 8;
    constexpr int presets = 16;
    constexpr int scenes = 32;
    constexpr int samplePadKits = 64;
    constexpr int recordings = 128;
    constexpr int resetAll = 0x7f;              ///< every group but the recordings
    constexpr int touchingSettingsFile = 0x67;  ///< the groups that remove settings keys
}

/** Writes the mask as decimal text into programData/reset_request.txt (creating the
    folder); true when written. */
bool writeResetRequest (const AppFolders& folders, int mask);

/** Carries out a pending request (deleting the request file first) and returns the
    reset folder; an empty File when there was none or the mask was 0. */
juce::File processResetRequest (const AppFolders& folders, juce::Time now = juce::Time::getCurrentTime());

/** Moves the groups of the mask into a new reset folder named after `now`; an empty
    File for mask 0. */
juce::File performReset (const AppFolders& folders, int mask, juce::Time now);

/** Moves the file or folder to resetFolder/relativeName ("/" separates folders), by
    rename, else by a copy and removal of the source; logs "moved  " or "FAILED ".
    True when it was moved, or when nothing is there. */
bool moveToResetFolder (const juce::File& source, const juce::File& resetFolder, const juce::String& relativeName,
                        juce::StringArray& log);

/** Copies the settings file into the reset folder ("copied ") and removes the keys of
    the groups in the mask. When the copy fails the file stays untouched ("FAILED "). */
void resetSettingsFile (const juce::File& settingsFile, int mask, const juce::File& resetFolder,
                        juce::StringArray& log);

/** "Ondrel Reset <%Y-%m-%d %H-%M-%S>" in the folder, with " 2", " 3", ... when taken. */
juce::File uniqueResetFolder (const juce::File& parent, juce::Time now);

/** The request file's number as the C library reads an integer: blanks skipped, a sign,
    digits up to the first other character; 0 without digits, limited to the int range. */
int parseResetMask (const juce::String& text);

} // namespace ondrel
