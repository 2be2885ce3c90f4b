ondrel_sources(engine
    BiquadCascade.cpp
    EngineVectors.cpp
    PendingSums.cpp)
