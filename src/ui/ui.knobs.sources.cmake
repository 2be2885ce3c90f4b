ondrel_sources(ui
    KnobSteps.cpp)
