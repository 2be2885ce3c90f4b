ondrel_sources(effects_space
    Eq32Effect.cpp
    VinylNoise.cpp
    TestTone.cpp)
