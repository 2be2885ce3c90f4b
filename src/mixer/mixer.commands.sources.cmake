# The command catalogue and key bindings, command dispatch, keyboard handling and the
# Key Commands window.
ondrel_sources(mixer
    CommandCatalogue.cpp
    CommandDispatch.cpp
    KeyCommandsWindow.cpp
    KeyHandling.cpp)
