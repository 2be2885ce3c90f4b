# The routing graph, its feedback test and the spread of routing choices.
ondrel_sources(strip
    RoutingGraph.cpp)
