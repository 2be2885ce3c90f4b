# The File, Edit and View menus, the empty-area menu and the window title.
ondrel_sources(mixer
    MixerMenus.cpp)
