ondrel_sources(effects_framework_tests
    ReverbCoreTest.cpp
    PitchTrackerTest.cpp
    PitchShifterTest.cpp
    ChromaAnalyserTest.cpp
    KeyDetectorTest.cpp
    ChordDetectorTest.cpp
    PitchClassSetsTest.cpp)
