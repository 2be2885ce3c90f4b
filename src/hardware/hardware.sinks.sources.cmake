# The Output Router's sink taps, their device attachment and the device-name chunks.
ondrel_sources(hardware SinkTap.cpp DeviceNameChunks.cpp)
