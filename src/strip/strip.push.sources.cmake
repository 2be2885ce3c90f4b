ondrel_sources(strip
    ChannelStripLayout.cpp
    ChannelStripLinkedParams.cpp
    ChannelStripPaint.cpp
    ChannelStripPush.cpp
    StripReadouts.cpp)
