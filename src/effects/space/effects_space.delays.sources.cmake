ondrel_sources(effects_space
    Delay.cpp)
