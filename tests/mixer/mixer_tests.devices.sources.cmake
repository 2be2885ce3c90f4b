# Following the audio device, the hardware set-up and the buffer menu.
ondrel_sources(mixer_tests
    MixerHardwareSetupTest.cpp)
