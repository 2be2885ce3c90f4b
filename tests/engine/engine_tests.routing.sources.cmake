ondrel_sources(engine_tests RoutingIdsTest.cpp PortNamesTest.cpp)
