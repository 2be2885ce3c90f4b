# The strip key commands, slot copies and learned strip controls the mixer installs.
ondrel_sources(mixer
    MixerStripControls.cpp)
