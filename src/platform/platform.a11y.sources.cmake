ondrel_sources(platform ScreenReaderState.cpp)
