# Copying scenes of another project file into the open project.
ondrel_sources(project_tests SceneImportTest.cpp)
