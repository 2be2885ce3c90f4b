ondrel_sources(strip_display_tests
    NewGroupDialogDisplayTest.cpp
    StripEntryDisplayTest.cpp)
