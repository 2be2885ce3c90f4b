ondrel_sources(ui_tests
    KnobStepsTest.cpp)
