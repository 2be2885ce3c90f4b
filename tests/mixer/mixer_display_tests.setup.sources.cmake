# The reset window, saving recordings, the recorder windows and the pad window.
ondrel_sources(mixer_display_tests
    MixerRecorderTest.cpp
    MixerSetupDisplayTest.cpp)
