ondrel_sources(appcore_tests
    AppFoldersTest.cpp
    MarkerFilesTest.cpp
    PropertyListTest.cpp
    TranslationTest.cpp
    MissingTranslationLogTest.cpp
    HelpTextsTest.cpp
    XmlParseGuardTest.cpp)
