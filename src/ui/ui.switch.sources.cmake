# The wizards' on/off switch.
ondrel_sources(ui SwitchButton.cpp)
