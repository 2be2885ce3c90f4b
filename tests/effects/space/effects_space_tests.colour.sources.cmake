ondrel_sources(effects_space_tests
    TapeStopTest.cpp
    ColourEffectsTest.cpp)
