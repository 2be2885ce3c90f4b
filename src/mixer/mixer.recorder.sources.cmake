# The recorder's settings, the save on Stop, the transport buttons and the recorder windows.
ondrel_sources(mixer
    MixerRecorder.cpp)
