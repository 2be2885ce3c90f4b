# Channel presets: files, trimming to parts, matching and the dialogs' completions.
ondrel_sources(strip
    ChannelPresets.cpp)
