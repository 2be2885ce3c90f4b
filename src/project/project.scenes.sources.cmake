# Scene state, document members and scene box, whole-mixer undo.
ondrel_sources(project SceneState.cpp MixerDocument.cpp MixerUndo.cpp)
