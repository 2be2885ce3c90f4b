ondrel_sources(effects_dynamics
    ExpanderCore.cpp
    Expander.cpp)
