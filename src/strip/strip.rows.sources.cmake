# The routing controls' callbacks and the strip's accessible titles and help tips.
ondrel_sources(strip
    ChannelStripAccessibleTitles.cpp
    ChannelStripRoutingControls.cpp)
