# Key commands, learned values, slot copies and the strip's menus.
ondrel_sources(strip_tests
    StripKeyCommandsTest.cpp
    StripMenusTest.cpp)
