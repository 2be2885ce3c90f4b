// Anchor for the static library that carries the JUCE modules of the test plug-ins.
