# The router's tests use the fake shared devices of the hardware tests.
target_include_directories(effects_space_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests/hardware")
ondrel_sources(effects_space_tests
    CableOutEffectTest.cpp
    MeterTest.cpp
    SpectrumTest.cpp
    SampleDelayTest.cpp)
