# The new-channel wizard (its names and icons come from the strip's view).
ondrel_sources(project NewTrackWizard.cpp)
