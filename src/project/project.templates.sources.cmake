# Scene templates and the hardware change of a new scene.
ondrel_sources(project SceneTemplates.cpp HardwareChange.cpp)
