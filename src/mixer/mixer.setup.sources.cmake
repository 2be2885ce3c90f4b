# The Setup and Help menus, the preferences, the manual, the reset confirmation and the
# update check.
ondrel_sources(mixer
    MixerHelpMenu.cpp
    MixerSetupMenu.cpp
    MixerUpdateNotice.cpp)
