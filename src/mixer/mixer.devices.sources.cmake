# The hardware set-up: applying and opening set-ups, moving strip ports, the set-up window.
ondrel_sources(mixer MixerHardwareSetup.cpp HardwareRemap.cpp)
