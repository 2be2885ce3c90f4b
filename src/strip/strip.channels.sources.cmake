# What the mixer window sets on the strips it adds, arranges and removes.
ondrel_sources(strip
    ChannelStripChannels.cpp)
