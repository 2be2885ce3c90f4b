# The routing controls' callbacks, the strip's accessible titles and help tips, the
# preset row's files and folder, and the preset popup.
ondrel_sources(strip
    ChannelStripAccessibleTitles.cpp
    ChannelStripPresetRow.cpp
    ChannelStripRoutingControls.cpp
    PresetPopup.cpp)
