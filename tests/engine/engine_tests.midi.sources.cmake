ondrel_sources(engine_tests MidiRouterTest.cpp)
