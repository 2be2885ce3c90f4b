# Keyboard handling in a real window: the focus ring and the menu bar keys.
ondrel_sources(mixer_display_tests
    KeyHandlingDisplayTest.cpp)
