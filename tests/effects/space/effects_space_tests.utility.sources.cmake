ondrel_sources(effects_space_tests
    Eq32Test.cpp
    VinylNoiseTest.cpp
    TestToneTest.cpp)
