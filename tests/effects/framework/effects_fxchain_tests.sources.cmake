ondrel_sources(effects_fxchain_tests
    FakeCatalogue.cpp
    ChannelStripCoreTest.cpp
    ChannelStripEffectTest.cpp)
