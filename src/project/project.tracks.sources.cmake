# The requests of the new-channel wizard and their port offsets.
ondrel_sources(project NewTrackRequest.cpp)
