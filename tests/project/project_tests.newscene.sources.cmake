# The new-scene records and the wizard.
ondrel_sources(project_tests NewSceneRequestTest.cpp)
ondrel_sources(project_tests NewSceneWizardTest.cpp NewSceneCreationTest.cpp)
