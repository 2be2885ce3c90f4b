ondrel_sources(engine
    AudioEngine.cpp
    AudioEngineChannel.cpp
    AudioEngineDiagnostics.cpp
    AudioEngineOutput.cpp
    BeatClock.cpp
    EngineChannel.cpp
    ExternalClock.cpp)
