ondrel_sources(effects_dynamics_tests
    DynamicsTestSupport.cpp
    CompressorTest.cpp
    CompressorEngineTest.cpp
    GateTest.cpp
    EqEffectTest.cpp
    StereoCascadeTest.cpp
    LimiterTest.cpp)
