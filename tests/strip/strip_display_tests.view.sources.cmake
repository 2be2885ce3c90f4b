ondrel_sources(strip_display_tests
    StripDialogsDisplayTest.cpp
    StripTestSupport.cpp)
