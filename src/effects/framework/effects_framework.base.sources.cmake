ondrel_sources(effects_framework InsertEffect.cpp Biquad.cpp EffectRegistry.cpp)
