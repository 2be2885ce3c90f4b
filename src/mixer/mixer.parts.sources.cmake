# The mixer's settings, learned maps, hooks and toolbar widgets.
ondrel_sources(mixer
    AppProperties.cpp
    CpuMeter.cpp
    KeyText.cpp
    LearnedMaps.cpp
    MidiDeviceListPoll.cpp
    MixerHooks.cpp
    MixerSettings.cpp
    MixerWindows.cpp
    StripContainer.cpp
    ToolbarIndicators.cpp)
