ondrel_sources(core_tests
    AppFoldersTest.cpp
    MarkerFilesTest.cpp
    PropertyListTest.cpp
    TranslationTest.cpp
    MissingTranslationLogTest.cpp
    HelpTextsTest.cpp
    XmlParseGuardTest.cpp)
