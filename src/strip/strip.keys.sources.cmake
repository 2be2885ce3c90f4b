# Key commands and learned keys and MIDI values on strip controls.
ondrel_sources(strip
    ChannelStripKeyCommands.cpp)
