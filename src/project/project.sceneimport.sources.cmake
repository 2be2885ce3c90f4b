# Copying scenes of another project file into the open project, with its dialog's parts.
ondrel_sources(project SceneImport.cpp ImportScenesList.cpp ImportPositionPicker.cpp)
