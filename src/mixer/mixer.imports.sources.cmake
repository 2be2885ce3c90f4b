# Copying channels of another scene into the live mixer.
ondrel_sources(mixer MixerChannelImport.cpp)
