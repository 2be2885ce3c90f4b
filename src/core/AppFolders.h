#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/** The four places of the program's own data, as `dataFolders` returns them. */
struct AppFolders
{
    juce::File settingsFile;        ///< <APPDATA>/OndrelQuen/Ondrel Quen.settings
    juce::File programDataFolder;   ///< <APPDATA>/OndrelQuen
    juce::File documentsFolder;     ///< <MUSIC>/Ondrel-Quen
    juce::File familyDataFolder;    ///< <APPDATA>/Ondrel
};

//==============================================================================
/*  Every path is built from two bases: APPDATA ($XDG_CONFIG_HOME, default ~/.config)
    and MUSIC (the XDG music folder). When a base cannot be determined the home folder
    stands in, so nothing is ever written relative to the working directory.
    All of these are called on the message thread, return paths by value and create
    nothing unless they say so.
*/

/** The application-data base folder (APPDATA); the home folder when it cannot be determined. */
juce::File appDataFolder();

/** The music base folder (MUSIC); the home folder when it cannot be determined. */
juce::File musicFolder();

/** The settings file, program data folder, documents folder and family data folder. Creates nothing. */
AppFolders dataFolders();

/** The program data folder, <APPDATA>/OndrelQuen. */
juce::File programDataFolder();

/** The folder for files only this user may see, which others could otherwise plant first:
    the per-user runtime folder ($XDG_RUNTIME_DIR), else the program data folder (made
    when missing). */
juce::File perUserRuntimeOrDataFolder();

/** The family data folder shared by the product family, <APPDATA>/Ondrel. */
juce::File familyDataFolder();

/** The documents folder, <MUSIC>/Ondrel-Quen. */
juce::File documentsFolder();

/** The channel-preset folder: documents/InstrumentPresets when instrument is true, else documents/Presets. */
juce::File presetsFolder (bool instrument);

/** The root of the sample pads and recordings, <MUSIC>/Ondrel-Varn (shared by every edition). */
juce::File padsRootFolder();

/** The sample pads folder, padsRoot/Sample Pads. */
juce::File samplePadsFolder();

/** The recordings folder, padsRoot/Recording. */
juce::File recordingFolder();

/** Creates padsRoot, padsRoot/Recording and padsRoot/Sample Pads with any missing parents;
    true when all three exist as folders afterwards. */
bool createMediaFolders();

/** The process-wide first-run document (empty until the default content sets it). Message thread. */
juce::File& firstRunDocument();

} // namespace ondrel
