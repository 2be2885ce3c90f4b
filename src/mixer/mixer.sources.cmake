# The mixer window content and its construction, settings and hooks.
ondrel_sources(mixer
    MainComponent.cpp
    MixerDevice.cpp
    MixerOperations.cpp
    MixerServiceHooks.cpp
    MixerStartSettings.cpp
    MixerWidgets.cpp)
