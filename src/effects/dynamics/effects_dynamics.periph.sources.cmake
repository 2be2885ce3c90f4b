ondrel_sources(effects_dynamics
    Compander.cpp
    DeEsser.cpp
    SibilanceControl.cpp
    LoudnessTarget.cpp
    TempoTracker.cpp
    TempoDetect.cpp)
