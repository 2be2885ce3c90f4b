# Zoom and strip widths, the glide of the strip area and the View menu's choices.
ondrel_sources(mixer
    StripZoom.cpp)
