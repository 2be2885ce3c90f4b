ondrel_sources(ui_display_tests
    ContextMenuDisplayTest.cpp
    LookAndFeelDisplayTest.cpp
    UiTestSupport.cpp)
