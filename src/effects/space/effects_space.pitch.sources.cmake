ondrel_sources(effects_space
    Harmonizer.cpp
    HarmonizerText.cpp
    TransposerEffect.cpp)
