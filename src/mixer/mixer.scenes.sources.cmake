# The mixer as the host of its document (scenes, scene box, undo).
ondrel_sources(mixer MixerSceneHost.cpp)
