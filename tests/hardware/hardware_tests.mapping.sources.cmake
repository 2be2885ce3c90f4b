# Channel numbers and user port names across a change of the hardware set-up.
ondrel_sources(hardware_tests HardwareSetupMappingTest.cpp)
