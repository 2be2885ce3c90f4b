# The insert editor window and the side-chain panel on a display.
ondrel_sources(strip_display_tests
    InsertDisplayTest.cpp)
