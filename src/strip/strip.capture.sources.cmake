# Settings capture and apply.
ondrel_sources(strip
    ChannelStripApply.cpp
    ChannelStripCapture.cpp)
