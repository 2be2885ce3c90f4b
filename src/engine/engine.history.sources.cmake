ondrel_sources(engine BlockHistory.cpp)
