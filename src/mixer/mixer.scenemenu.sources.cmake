# The scene menu and the import of scenes from another project file.
ondrel_sources(mixer MixerSceneMenu.cpp)
