ondrel_sources(effects_space
    TapeStop.cpp
    Distortion.cpp
    Saturator.cpp
    AnalogWarmer.cpp)
