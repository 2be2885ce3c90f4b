# Opening several audio devices as one (none on this platform).
ondrel_sources(platform DeviceCombiner.cpp)
