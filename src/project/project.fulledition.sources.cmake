# Importing the project files of the full edition as a new untitled project.
ondrel_sources(project FullEditionImport.cpp)
