ondrel_sources(ui
    GlassPopup.cpp
    KnobValueText.cpp
    SelectedIdCache.cpp)
