# The status text, the glitch log, the CPU meter and panel and the toolbar's indicators.
ondrel_sources(mixer_tests
    AudioDiagnosticsTest.cpp
    CpuPanelTest.cpp
    MixerWatchersTest.cpp
    StripContainerTest.cpp
    ToolbarIndicatorsTest.cpp)
