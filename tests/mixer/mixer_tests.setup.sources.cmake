# The Setup and Help menus, the preferences, the player outputs, the manual, the update
# check and the pad dock.
ondrel_sources(mixer_tests
    MixerPadDockTest.cpp
    MixerSetupMenuTest.cpp
    MixerUpdateNoticeTest.cpp)
