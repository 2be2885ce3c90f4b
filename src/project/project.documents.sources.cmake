# Project files, the unsaved-changes prompt and the scene list's operations, with their dialogs.
ondrel_sources(project ProjectDocument.cpp SceneList.cpp DialogPresenter.cpp)
