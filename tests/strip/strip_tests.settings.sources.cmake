ondrel_sources(strip_tests
    ChangeForwarderTest.cpp
    DbEntryBoxTest.cpp
    PluginStateTextTest.cpp
    StripSettingsVarTest.cpp
    ValueScalesTest.cpp)
