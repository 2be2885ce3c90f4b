ondrel_sources(engine
    BiquadCascade.cpp
    PendingSums.cpp)
