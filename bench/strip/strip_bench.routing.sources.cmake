ondrel_sources(strip_bench RoutingBench.cpp)
