ondrel_sources(platform ShellOpen.cpp)
