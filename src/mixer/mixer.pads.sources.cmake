# The sample pads docked in the mixer or floating in their window.
ondrel_sources(mixer
    MixerPadDock.cpp)
