# The save and rename dialogs of channel presets.
ondrel_sources(strip_display_tests
    PresetDialogsDisplayTest.cpp)
