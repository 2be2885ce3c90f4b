# The command catalogue and key bindings, command dispatch, keyboard handling and the
# Key Commands window.
ondrel_sources(mixer_tests
    CommandCatalogueTest.cpp
    CommandDispatchTest.cpp
    KeyCommandsWindowTest.cpp
    KeyHandlingTest.cpp)
