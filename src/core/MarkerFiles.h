#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/** The names of the marker and small state files. */
namespace MarkerNames
{
    constexpr const char* defaultsInstalled  = "defaults_installed";        ///< program data folder, content "1"
    constexpr const char* donationShown      = "donation_shown";            ///< program data folder, empty
    constexpr const char* startupSoundOff    = "startup_sound_off";         ///< program data folder, empty
    constexpr const char* resetRequest       = "reset_request.txt";         ///< program data folder, decimal bit mask
    constexpr const char* defaultsInstallLog = "defaults_install_log.txt";  ///< program data folder
    constexpr const char* versionMarker      = ".ondrel-data";              ///< documents folder, the document version
}

//==============================================================================
/** The marker of that name in the program data folder. */
juce::File programDataMarker (const char* name);

/** True when the marker exists as a file; a folder of that name does not count. Any thread. */
bool isMarkerSet (const juce::File& marker);

/** Replaces the file's content with the text: 8-bit (UTF-8) without a byte-order mark,
    every line feed written as CR LF, through a hidden temporary file in the same folder
    that then replaces the target. True on success. Message thread. */
bool writeSmallTextFile (const juce::File& file, const juce::String& text);

/** writeSmallTextFile for a log, which is no one's work: the same form and replacement,
    without waiting for the disk's sync of the file and its folder. */
bool writeLogTextFile (const juce::File& file, const juce::String& text);

/** The document version of an application version text: at most three leading digit
    runs of its dot-separated parts ("1.1.3.f2" -> "1.1.3", "1.2beta.5" -> "1.2"). */
juce::String parseAppVersion (const juce::String& versionText);

/** When the folder exists as a folder, replaces folder/.ondrel-data with the text
    (as writeSmallTextFile); otherwise does nothing. Message thread. */
void writeVersionMarker (const juce::File& folder, const juce::String& versionText);

} // namespace ondrel
