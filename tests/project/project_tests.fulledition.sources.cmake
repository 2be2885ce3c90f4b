# The import of full-edition project files, over a fake mixer and a fake effect catalogue.
ondrel_sources(project_tests FullEditionImportTest.cpp)
