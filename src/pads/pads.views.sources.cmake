# The pad dock and window, the recorder windows, saving takes and the recording disk's message.
ondrel_sources(pads PadViews.cpp RecorderUi.cpp RetroTakes.cpp)
