ondrel_sources(effects_space
    NoteLengths.cpp
    RingLine.cpp
    SpaceEffects.cpp)
