# The channel clipboard and channel groups behind the mixer's commands, and the Channel
# Sum stacks.
ondrel_sources(mixer
    MixerChannelEntries.cpp
    MixerStacks.cpp)
