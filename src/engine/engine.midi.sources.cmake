ondrel_sources(engine MidiInputPorts.cpp MidiRouter.cpp)
