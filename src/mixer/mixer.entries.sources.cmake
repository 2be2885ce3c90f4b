# The channel clipboard and channel groups behind the mixer's commands.
ondrel_sources(mixer
    MixerChannelEntries.cpp)
