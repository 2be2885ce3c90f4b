ondrel_sources(pads SamplePads.cpp RetroPlayer.cpp RetroRecorder.cpp)
