#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ondrel
{

//==============================================================================
/*  Where VST3 plug-ins are installed on this system: the user's own folder, ~/.vst3
    (from HOME at each call), and the system-wide folders, /usr/lib/vst3 and
    /usr/local/lib/vst3. A test run sets the system-wide ones to a folder of its own, so
    that what the machine has installed never reaches its scans. Any thread.
*/

/** ~/.vst3 (none without a home), then the system-wide folders. */
juce::FileSearchPath vst3PluginFolders();

/** The system-wide VST3 folders: /usr/lib/vst3 and /usr/local/lib/vst3 unless set. */
juce::Array<juce::File> systemVst3Folders();

/** Replaces the system-wide VST3 folders for the rest of the process (a test run's own
    folder); std::nullopt gives the standard ones back. */
void setSystemVst3Folders (std::optional<juce::Array<juce::File>> folders);

} // namespace ondrel
