# The scene menu on the real mixer.
ondrel_sources(project_mixer_tests MixerSceneMenuTest.cpp)
