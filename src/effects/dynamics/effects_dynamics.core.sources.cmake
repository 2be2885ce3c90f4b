ondrel_sources(effects_dynamics
    DynamicsEffects.cpp
    KeyInput.cpp
    StereoCascade.cpp
    Compressor.cpp
    Gate.cpp
    EqEffect.cpp
    Limiter.cpp)
