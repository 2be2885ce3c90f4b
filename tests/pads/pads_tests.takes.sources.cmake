# The recorder's takes: snapshots of the ring and the files written from them.
ondrel_sources(pads_tests RetroTakesTest.cpp)
