# The mixer's channels, the strips' hooks and drag, the strip area, the interface timer
# and the toolbar's layout.
ondrel_sources(mixer
    ChannelManagement.cpp
    MixerTimer.cpp
    StripAreaLayout.cpp
    StripDrag.cpp
    ToolbarLayout.cpp)
