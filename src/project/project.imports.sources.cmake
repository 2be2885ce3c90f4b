# Copying channels of another scene into the live mixer.
ondrel_sources(project ChannelImport.cpp)
