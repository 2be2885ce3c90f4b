# The section menu with its copy, paste and reset, and the section drop.
ondrel_sources(strip
    ChannelStripSections.cpp)
