ondrel_sources(strip_display_tests
    PortNameDialogDisplayTest.cpp)
