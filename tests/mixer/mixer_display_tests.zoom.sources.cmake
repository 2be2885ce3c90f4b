# Zoom and strip widths: fitting the main window to the display.
ondrel_sources(mixer_display_tests
    StripZoomDisplayTest.cpp)
