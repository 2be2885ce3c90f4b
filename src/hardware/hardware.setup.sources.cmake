# The hardware set-up record, device names and the application capture manager.
ondrel_sources(hardware HardwareSetup.cpp AppCaptureManager.cpp)
