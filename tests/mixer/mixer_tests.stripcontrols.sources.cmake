# The strip commands, slot copies and learned strip controls the mixer installs.
ondrel_sources(mixer_tests
    MixerStripControlsTest.cpp)
