ondrel_sources(effectui ShiftWheel.cpp)
