ondrel_sources(effects_space
    ReverbEffect.cpp
    GateReverb.cpp
    VocalReverb.cpp
    PlateReverb.cpp
    DigitalHall.cpp
    NonLinReverb.cpp)
