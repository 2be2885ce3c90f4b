# The routing controls' callbacks, the strip's accessible titles and help tips, the
# preset row's files and folder, the preset popup, and the bulk slot operations.
ondrel_sources(strip
    ChannelStripAccessibleTitles.cpp
    ChannelStripPresetRow.cpp
    ChannelStripRoutingControls.cpp
    ChannelStripSlotToggles.cpp
    PresetPopup.cpp)
