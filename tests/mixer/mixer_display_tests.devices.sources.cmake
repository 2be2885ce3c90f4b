# The hardware set-up window on the test display.
ondrel_sources(mixer_display_tests
    MixerHardwareSetupDisplayTest.cpp)
