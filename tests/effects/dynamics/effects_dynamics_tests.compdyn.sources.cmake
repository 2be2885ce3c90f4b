ondrel_sources(effects_dynamics_tests
    DynEqEffectTest.cpp
    MultibandCompTest.cpp
    BusCompTest.cpp
    DuckingTest.cpp)
