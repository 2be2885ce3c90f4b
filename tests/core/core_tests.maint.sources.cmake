ondrel_sources(core_tests MigrationTest.cpp SettingsResetTest.cpp)
