# Metering and routing: Meter, Spectrum, Output Router, Sample Delay and Lip Sync Delay.
# The Output Router writes the sink taps of the hardware library.
target_link_libraries(effects_space PUBLIC hardware)
ondrel_sources(effects_space
    Meter.cpp
    Spectrum.cpp
    CableOutEffect.cpp
    SampleDelay.cpp
    LipSync.cpp)
