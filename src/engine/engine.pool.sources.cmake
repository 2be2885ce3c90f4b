ondrel_sources(engine WorkerPool.cpp LevelScheduling.cpp AudioEngineParallel.cpp)
