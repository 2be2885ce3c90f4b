ondrel_sources(effects_dynamics_tests
    VoiceDenoiseTest.cpp
    FeedbackKillerTest.cpp
    VoiceChangerTest.cpp
    PitchCorrectorTest.cpp)
