# Copying channels of another scene into the live mixer, over a fake mixer.
ondrel_sources(project_tests ChannelImportTest.cpp)
