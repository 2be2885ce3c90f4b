ondrel_sources(strip
    ChangeForwarder.cpp
    DbEntryBox.cpp
    FilterScSettings.cpp
    PluginStateText.cpp
    StripSettings.cpp
    StripSettingsVar.cpp
    ValueScales.cpp)
