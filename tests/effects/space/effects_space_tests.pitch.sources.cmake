ondrel_sources(effects_space_tests
    HarmonizerTest.cpp
    TransposerTest.cpp)
