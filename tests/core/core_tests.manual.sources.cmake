# The user manual's private file.
ondrel_sources(core_tests ManualFileTest.cpp)
