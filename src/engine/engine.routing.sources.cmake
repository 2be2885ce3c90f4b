ondrel_sources(engine RoutingIds.cpp PortNames.cpp)
