ondrel_sources(platform HttpsFetch.cpp)
