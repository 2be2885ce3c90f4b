# MIDI and key learn: the shared MIDI control table, the learn paths and menu, the poll
# and the dispatch of learned controls, the tempo, key and clock controls.
ondrel_sources(mixer
    FaderMidi.cpp
    MidiControlTable.cpp
    MixerLearn.cpp
    MixerTempo.cpp)
