# The strip's document entry, channel groups with their dialog, and the channel clipboard.
ondrel_sources(strip
    ChannelClipboard.cpp
    ChannelGroups.cpp
    NewGroupDialog.cpp
    StripEntry.cpp)
