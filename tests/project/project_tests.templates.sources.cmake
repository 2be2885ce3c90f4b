# Scene list, templates and the hardware change of a request.
ondrel_sources(project_tests SceneListTest.cpp SceneTemplatesTest.cpp HardwareChangeTest.cpp)
