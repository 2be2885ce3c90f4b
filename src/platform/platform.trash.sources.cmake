# The desktop's trash.
ondrel_sources(platform RecycleBin.cpp)
