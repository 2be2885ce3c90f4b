ondrel_sources(strip_tests
    RoutingCandidatesTest.cpp
    RoutingGraphTest.cpp
    StripSelectionTest.cpp)
