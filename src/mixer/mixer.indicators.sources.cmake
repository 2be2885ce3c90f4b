# The toolbar's indicators, the CPU meter and panel, the status line and the glitch log.
ondrel_sources(mixer
    AudioDiagnostics.cpp
    CpuPanel.cpp
    MixerDiagnostics.cpp
    MixerWatchers.cpp)
