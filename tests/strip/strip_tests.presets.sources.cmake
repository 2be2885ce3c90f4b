# Channel presets and the preset parts chooser.
ondrel_sources(strip_tests
    ChannelPresetsTest.cpp
    PresetPartsChooserTest.cpp)
