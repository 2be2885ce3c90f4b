ondrel_sources(strip_tests
    ChannelClipboardTest.cpp
    ChannelGroupsTest.cpp
    StripEntryTest.cpp)
