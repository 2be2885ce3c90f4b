# The scene menu at the scene box and in the File menu.
ondrel_sources(mixer MixerSceneMenu.cpp)
