ondrel_sources(hardware TapRing.cpp)
