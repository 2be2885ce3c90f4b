# Project files, the prompt and the scene list.
ondrel_sources(project_tests ProjectDocumentTest.cpp)
