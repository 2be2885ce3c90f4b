ondrel_sources(ui_tests ScenePickerTest.cpp)
