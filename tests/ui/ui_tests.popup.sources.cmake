ondrel_sources(ui_tests
    GlassPopupTest.cpp
    KnobValueTextTest.cpp
    SelectedIdCacheTest.cpp)
