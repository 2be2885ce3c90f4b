# The strip's linked insert parameters, routing controls, preset row and accessible titles.
ondrel_sources(strip_tests
    LinkedInsertParamsTest.cpp)
