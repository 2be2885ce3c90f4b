# The user manual written into the user's private folder for the PDF viewer.
ondrel_sources(core ManualFile.cpp)
