ondrel_sources(effects_dynamics_tests
    CompanderTest.cpp
    DeEsserTest.cpp
    SibilanceControlTest.cpp
    LoudnessTargetTest.cpp
    TempoDetectTest.cpp)
