# Scene state, document members and scene box, whole-mixer undo, over a fake mixer.
ondrel_sources(project_tests SceneStateTest.cpp MixerDocumentTest.cpp)
