// The strip commands of the channel clipboard and the channel groups, as the mixer's
// commands and menus reach them.

#include "mixer/MainComponent.h"

#include "mixer/commands/StripCommandServices.h"
#include "strip/state/ChannelClipboard.h"
#include "strip/state/ChannelGroups.h"
#include "strip/widgets/NewGroupDialog.h"

namespace ondrel
{

// Connects the shared strip commands to the channel clipboard and the channel groups by filling a
// table of functions, and empties it again. The functions capture nothing, so they hold no pointer
// to this component; strips come in as arguments or through the called code.
void MainComponent::installChannelEntryServices()
{
    auto& services = stripCommandServices();
    services.pasteChannelToSelection = [] { ondrel::pasteChannelToSelection(); };
    services.clipboardStripType = []
    {
        const auto& clipboard = channelClipboard();
        // -1 says that the clipboard holds no strip.
        return clipboard.holdsStrip ? clipboard.channelType : -1;
    };
    services.pasteChannelOnto = [] (ChannelStrip& target) { target.pasteChannel(); };
    services.setStripsGroup = [] (const juce::Array<ChannelStrip*>& strips, int group) { ondrel::setStripsGroup (strips, group); };
    services.showNewGroupDialog = [] (const juce::Array<ChannelStrip*>& strips) { ondrel::showNewGroupDialog (strips); };
}

// Clears the same five entries that installChannelEntryServices sets. A caller must therefore test
// an entry before using it once this has run.
void MainComponent::emptyChannelEntryServices()
{
    auto& services = stripCommandServices();
    services.pasteChannelToSelection = nullptr;
    services.clipboardStripType = nullptr;
    services.pasteChannelOnto = nullptr;
    services.setStripsGroup = nullptr;
    services.showNewGroupDialog = nullptr;
}

} // namespace ondrel
