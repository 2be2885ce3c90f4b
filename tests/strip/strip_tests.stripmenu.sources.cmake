ondrel_sources(strip_tests
    StripMenuNameColourTest.cpp
    StripMouseTest.cpp)
