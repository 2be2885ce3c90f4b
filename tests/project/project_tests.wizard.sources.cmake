# The new-channel wizard, headless.
ondrel_sources(project_tests NewTrackWizardTest.cpp)
