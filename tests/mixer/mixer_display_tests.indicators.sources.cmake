# The CPU panel's window opened from the meter on the test display.
ondrel_sources(mixer_display_tests
    CpuMeterDisplayTest.cpp)
