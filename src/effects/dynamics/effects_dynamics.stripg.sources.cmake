ondrel_sources(effects_dynamics StripG.cpp)
