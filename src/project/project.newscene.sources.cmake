# The new-scene records and the wizard that fills them.
ondrel_sources(project NewSceneRequest.cpp)
ondrel_sources(project NewSceneWizard.cpp)
