ondrel_sources(core Migration.cpp SettingsReset.cpp UpdateCheck.cpp)
