ondrel_sources(strip_tests
    StripLayoutTest.cpp
    StripPaintTest.cpp
    StripPushEngineTest.cpp
    StripPushTest.cpp
    StripReadoutsTest.cpp)
