# The mixer's side of copying channels from another scene.
ondrel_sources(project_mixer_tests MixerChannelImportTest.cpp)
