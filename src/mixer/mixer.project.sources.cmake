# The mixer as the host of its open project.
ondrel_sources(mixer MixerProjectHost.cpp)
