# The new-scene wizard's input and the building of the scene it asks for.
ondrel_sources(mixer MixerNewScene.cpp)
