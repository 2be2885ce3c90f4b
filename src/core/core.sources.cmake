ondrel_sources(core
    AppFolders.cpp
    SettingsFile.cpp
    SettingsNotices.cpp
    MarkerFiles.cpp
    PropertyList.cpp
    XmlParseGuard.cpp
    SafeUtf8.cpp
    SafeXml.cpp
    SafeJson.cpp
    SafeNumbers.cpp
    DictionaryBuilder.cpp
    Translation.cpp
    TranslationTables.cpp
    MissingTranslationLog.cpp
    HelpTexts.cpp
    HelpTable.cpp)

# TranslationTables.cpp includes the dictionary's row files that exist. A row file that
# is added, changed or removed reconfigures (the glob) and recompiles it (the list file
# below changes only when the set of row files does).
file(GLOB _core_translation_rows CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/translations/*.inc")
list(JOIN _core_translation_rows "\n" _core_translation_list)
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/core_translation_rows.txt" CONTENT "${_core_translation_list}\n")
set_property(SOURCE TranslationTables.cpp APPEND PROPERTY OBJECT_DEPENDS
    ${_core_translation_rows} "${CMAKE_CURRENT_BINARY_DIR}/core_translation_rows.txt")
# ccache's direct mode does not see a row file that __has_include newly finds, and would
# hand back an object built without it: the set of row names is part of the command line.
set(_core_translation_names ${_core_translation_rows})
list(TRANSFORM _core_translation_names REPLACE "^.*/" "")
string(MD5 _core_translation_set "${_core_translation_names}")
set_property(SOURCE TranslationTables.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ONDREL_TRANSLATION_ROW_SET=${_core_translation_set})
