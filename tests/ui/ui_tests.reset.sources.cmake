ondrel_sources(ui_tests ResetWindowTest.cpp)
