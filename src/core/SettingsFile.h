#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ondrel
{

/** The options of the application settings file: "Ondrel Quen", ".settings", folder
    "OndrelQuen", not common to all users, case-sensitive keys, 3000 ms save delay, XML. */
juce::PropertiesFile::Options settingsFileOptions();

/** Opens (reading it when present) the application settings file at
    dataFolders().settingsFile with settingsFileOptions(), through
    openSettingsFileSafely. JUCE's own default place for these options is ~/OndrelQuen
    on Linux, so always open it through here. Message thread. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

//==============================================================================
/*  The framework's settings-file reader parses the file unguarded (a hostile file hangs
    the program at start or overflows its stack), crashes on an XML value that holds a
    text before an element (its single-line writer), reads a compressed binary form
    without limit, follows a link wherever it leads and waits on a pipe; and its saves
    fail without a word. Every settings file is opened through here instead.
*/

/** Who a settings file belongs to. */
enum class SettingsFileKind
{
    own,          ///< the program's own: a bad file is moved aside, and an ill-formed one rewritten
    machineWide   ///< read only: a bad file is ignored and left where it is
};

/** Opens a settings file so that the framework only ever reads a file that is safe for
    it. Before the framework sees the file it is read here: only a regular file of
    sensible size (a link at the path must lead to a file in the same folder), checked
    as UTF-8 and as XML by the front door, with the root PROPERTIES, a sensible number
    of values and every value harmless to the framework's parser (it tries each one as
    XML when it saves). A file that is safe but not byte for byte what the framework can
    read (ill-formed UTF-8, references to values that are no characters, a very long
    start, an XML value that the framework's single-line writer cannot hand back) is
    rewritten from what the door read. A file that fails is moved aside to
    "<name>.unreadable" (replacing an older one) and the settings start empty; when it
    cannot be moved, or is machine-wide, the settings start empty and are not saved
    there. Either way the user is told once (reportSettingsProblem). An open or read that
    fails in passing (no descriptors or memory left, an I/O error) is tried again; when it
    goes on failing the file is left as it is and this run uses defaults without saving
    them there. The object holds the values the door read, whatever the framework's own
    read of the file as it opens it gives, saves as the framework's does and tells the
    user once when a save fails. Message thread. */
std::unique_ptr<juce::PropertiesFile> openSettingsFileSafely (const juce::File& file,
                                                              const juce::PropertiesFile::Options& options,
                                                              SettingsFileKind kind = SettingsFileKind::own);

/** Tells the user, once per run and file, that the settings could not be saved. For
    callers of saveIfNeeded or save that get false. Message thread. */
void reportUnsavedSettings (const juce::PropertiesFile& settings);

} // namespace ondrel
