# The channel clipboard and groups behind the mixer's commands, and the Channel Sum stacks.
ondrel_sources(mixer_tests
    MixerChannelEntriesTest.cpp
    MixerStacksTest.cpp)
