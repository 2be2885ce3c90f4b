ondrel_sources(strip
    ChannelStripLayout.cpp
    ChannelStripPaint.cpp
    ChannelStripPush.cpp
    ChannelStripStandIns.cpp
    StripReadouts.cpp)
