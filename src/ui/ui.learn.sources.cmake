# Right-click learn of the effect editors' controls.
ondrel_sources(ui LearnClickers.cpp)
