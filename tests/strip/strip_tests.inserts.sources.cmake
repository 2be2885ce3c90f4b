# The insert slots, plug-in loads, moves and lists, and the filter side-chain followers.
ondrel_sources(strip_tests
    FilterScTest.cpp
    InsertAllocationTest.cpp
    InsertMovesTest.cpp
    InsertSlotsTest.cpp
    InsertTestSupport.cpp)
