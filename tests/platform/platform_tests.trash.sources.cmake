# The desktop's trash.
ondrel_sources(platform_tests RecycleBinTest.cpp)
