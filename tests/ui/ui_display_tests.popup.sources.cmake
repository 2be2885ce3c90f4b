ondrel_sources(ui_display_tests
    GlassPopupDisplayTest.cpp)
