ondrel_sources(appui_display_tests
    ContextMenuDisplayTest.cpp
    LookAndFeelDisplayTest.cpp
    UiTestSupport.cpp)
