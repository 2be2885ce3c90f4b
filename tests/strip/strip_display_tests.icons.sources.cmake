ondrel_sources(strip_display_tests
    IconPickerDisplayTest.cpp)
