# The strip's menus opened on a display.
ondrel_sources(strip_display_tests
    StripMenusDisplayTest.cpp)
