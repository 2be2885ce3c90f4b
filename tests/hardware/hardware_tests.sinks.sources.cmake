ondrel_sources(hardware_tests SinkTapTest.cpp)
