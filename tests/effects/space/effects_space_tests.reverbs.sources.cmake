ondrel_sources(effects_space_tests
    CoreReverbsTest.cpp
    PlateReverbTest.cpp
    DigitalHallTest.cpp
    NonLinReverbTest.cpp)
