ondrel_sources(effects_dynamics
    DynEqEffect.cpp
    MultibandComp.cpp
    BusComp.cpp
    Ducking.cpp)
