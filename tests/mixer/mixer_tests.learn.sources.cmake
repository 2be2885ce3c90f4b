# MIDI and key learn, the shared MIDI control table and learned maps, the tempo, key and clock controls.
ondrel_sources(mixer_tests
    FaderMidiTest.cpp
    MidiControlTableTest.cpp
    MixerLearnTest.cpp
    MixerTempoTest.cpp)
