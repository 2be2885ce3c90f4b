# The new-channel wizard, opened over the mixer.
ondrel_sources(mixer MixerNewTrackWizard.cpp)
