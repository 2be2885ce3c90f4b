ondrel_sources(effects_framework
    InsertMetering.cpp
    FxChainParams.cpp
    ChannelStripCore.cpp
    ChannelStripEffect.cpp
    EffectPresets.cpp
    PresetMenuItem.cpp)
