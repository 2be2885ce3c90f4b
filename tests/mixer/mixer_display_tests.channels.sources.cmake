# Alerts of channel deletion and the toolbar's placement menu on the test display.
ondrel_sources(mixer_display_tests
    ChannelDeleteDisplayTest.cpp)
