ondrel_sources(strip_display_tests
    StripMouseDisplayTest.cpp)
