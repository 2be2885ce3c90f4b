#pragma once

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*  The per-user folders of the desktop, as the freedesktop base-directory rules
    name them. Each lookup reads the environment at the call, so a changed HOME or
    XDG_* variable is seen at once. Any thread.
*/

/** The user's home folder: $HOME, else the password database; empty when neither names one. */
juce::File userHomeFolder();

/** The user's configuration folder: an absolute $XDG_CONFIG_HOME, else home/.config; empty without a home. */
juce::File userConfigFolder();

/** The user's music folder: XDG_MUSIC_DIR of home/.config/user-dirs.dirs when it names an existing
    absolute folder, else home/Music (as JUCE's userMusicDirectory, but on userHomeFolder); empty without a home. */
juce::File userMusicFolder();

/** The per-user runtime folder: an absolute $XDG_RUNTIME_DIR that exists as a folder, else an empty File. */
juce::File perUserRuntimeFolder();

} // namespace ondrel
