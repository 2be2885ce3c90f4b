ondrel_sources(platform FileEntries.cpp)
