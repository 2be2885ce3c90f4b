ondrel_sources(strip_tests
    ChannelIconsTest.cpp
    IconPickerTest.cpp)
