ondrel_sources(effects_space_tests
    ModulationHelpersTest.cpp
    ChorusTest.cpp
    AutoPanTremoloTest.cpp
    PhaserFlangerTest.cpp
    TempoSyncTest.cpp
    EnvShaperTest.cpp)
