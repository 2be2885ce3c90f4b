# Small drawn marks shared by menus and lists.
ondrel_sources(ui PencilMark.cpp)
