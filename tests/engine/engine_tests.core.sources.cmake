ondrel_sources(engine_tests
    AudioEngineTest.cpp
    BeatClockTest.cpp
    EngineAllocationTest.cpp
    EngineKeyTest.cpp
    TapRingTest.cpp)
