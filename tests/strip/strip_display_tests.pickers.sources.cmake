ondrel_sources(strip_display_tests
    PortNameDialogDisplayTest.cpp)
ondrel_sources(strip_display_tests
    OutputPickerDisplayTest.cpp)
