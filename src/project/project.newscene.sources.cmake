# The new-scene records and the wizard that fills them.
ondrel_sources(project NewSceneRequest.cpp)
