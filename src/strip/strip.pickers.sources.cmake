# The routing pickers and their window, the application picker, the picks, the paced
# list rebuilds and port renaming.
ondrel_sources(strip
    AppCapturePicker.cpp
    ChannelStripPicks.cpp
    ListRebuildQueue.cpp
    OutputPickerHolder.cpp
    PortRenaming.cpp
    RoutingPickers.cpp)
