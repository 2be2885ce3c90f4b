#include "strip/ChannelStrip.h"

#include "core/AppFolders.h"
#include "platform/ShellOpen.h"
#include "strip/state/ChannelPresets.h"

namespace ondrel
{

// The preset row's file checks and its folder: which preset names have a file that may
// be deleted or renamed, and "Show in Explorer".

bool ChannelStrip::isPresetDeletable (const juce::String& name)
{
    // A name that is not a legal file name as it stands would reach another preset's file
    // (with its characters dropped or its end cut off): it is not offered for deletion.
    if (name.isEmpty() || presetFileName (name) != name)
        return false;

    return presetFileIn (presetFolder(), name).existsAsFile();
}

void ChannelStrip::showPresetFolder()
{
    const auto folder = presetFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    openInFileManager (folder);
}

} // namespace ondrel
