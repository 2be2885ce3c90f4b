ondrel_sources(effects_framework_bench
    ReverbCoreBench.cpp
    PitchShifterBench.cpp
    ChromaAnalyserBench.cpp)
