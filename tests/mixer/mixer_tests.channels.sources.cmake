# The channels, the strip area, the interface timer and the toolbar layout.
ondrel_sources(mixer_tests
    ChannelManagementTest.cpp
    MixerTimerTest.cpp
    StripAreaTest.cpp
    ToolbarLayoutTest.cpp)
