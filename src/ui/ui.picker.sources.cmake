# The scene picker that drops down from the toolbar's scene box.
ondrel_sources(ui ScenePicker.cpp)
