ondrel_sources(strip_display_tests
    DbEntryBoxDisplayTest.cpp)
