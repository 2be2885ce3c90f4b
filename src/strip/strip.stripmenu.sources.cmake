ondrel_sources(strip
    ChannelStripColour.cpp
    ChannelStripMouse.cpp
    ChannelStripNameEditor.cpp
    ChannelStripStripMenu.cpp)
