ondrel_sources(engine ProcessingOrder.cpp DelayCompensation.cpp EngineReports.cpp RetireLists.cpp AudioEngineOrder.cpp)
