ondrel_sources(effects_dynamics
    VoiceDenoise.cpp
    FeedbackKiller.cpp
    VoiceChanger.cpp
    PitchCorrector.cpp)
