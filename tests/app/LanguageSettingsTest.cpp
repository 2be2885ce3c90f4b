/*
 * Checks how the interface language is read from settings files, written back, chosen in the
 * first-start dialog and copied into the application's own settings. The tests share two pieces of
 * process-wide state, the language number in `uiLanguage` (0 English, 1 Indonesian) and the
 * handler that receives settings problems, so the fixture sets both up before a test and undoes
 * them after it. Reads return whether a language was chosen and put the language itself in
 * `uiLanguage`. Writes set `uiLanguage` at once but reach the disk later, so a test that looks at
 * the stored file first runs the message loop until the writing is done.
 */
#include "app/LanguageSettings.h"
#include "core/SettingsNotices.h"
#include "core/Translation.h"
#include "platform/DurableWriter.h"

#include "MessageLoop.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

class LanguageSettings : public test::TempHomeTest
{
protected:
    // Moves the machine-wide configuration folder into the temporary home, so that a settings file
    // installed on the test machine cannot change a result.
    void SetUp() override
    {
        // The default "\x01" stands for a variable that was not set, which an empty string could
        // not do: TearDown must tell unset from set but empty.
        savedConfigDirs = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_DIRS", "\x01");
        ::setenv ("XDG_CONFIG_DIRS", tempHome.home().getChildFile ("etc-xdg").getFullPathName().toRawUTF8(), 1);
        uiLanguage = 0;
        installJuceTranslations();
        setSettingsProblemHandler ([this] (const juce::String& message) { problems.add (message); });
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it has to go before the fixture is destroyed.
        setSettingsProblemHandler (nullptr);
        if (savedConfigDirs == "\x01")
            ::unsetenv ("XDG_CONFIG_DIRS");
        else
            ::setenv ("XDG_CONFIG_DIRS", savedConfigDirs.toRawUTF8(), 1);
        uiLanguage = 0;
        installJuceTranslations();
    }

    // Writes with the same options the program reads with, so the storage format matches. A failed
    // save ends only this helper; the calling test goes on with its failure recorded.
    static void writeFile (const juce::File& file, const juce::StringPairArray& values)
    {
        juce::PropertiesFile settings (file, languageSettingsFile());
        for (auto& key : values.getAllKeys())
            settings.setValue (key, values[key]);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (settings.save());
    }

    juce::String savedConfigDirs;
    // Messages reported during the test; the count shows whether a problem was told once or
    // repeated.
    juce::StringArray problems;
};

TEST_F (LanguageSettings, FileLiesInTheFamilyFolderUnderTheConfigurationFolder)
{
    EXPECT_EQ (languageSettingsPath(), tempHome.configHome().getChildFile ("Ondrel").getChildFile ("Ondrel.settings"));
    EXPECT_EQ (machineLanguageSettingsPath(),
               tempHome.home().getChildFile ("etc-xdg").getChildFile ("Ondrel").getChildFile ("Ondrel.settings"));

    const auto options = languageSettingsFile();
    EXPECT_EQ (options.applicationName, "Ondrel");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.folderName, "Ondrel");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

struct FileCase
{
    const char* helpLang;     // nullptr: key absent
    const char* langChosen;   // nullptr: key absent
    bool chosen;
    int language;
};

class LanguageFileCases : public LanguageSettings, public ::testing::WithParamInterface<FileCase> {};

TEST_P (LanguageFileCases, ReadingGivesChoiceAndLanguage)
{
    const auto row = GetParam();
    juce::StringPairArray values;
    if (row.helpLang != nullptr)
        values.set ("helpLang", row.helpLang);
    if (row.langChosen != nullptr)
        values.set ("langChosen", row.langChosen);
    // A row without keys writes no file, so it tests a missing file and not an empty one.
    if (values.size() > 0)
        writeFile (languageSettingsPath(), values);

    // For the row "ID" with "1", English is expected, so the language starts as 1 and a read that
    // left it alone would fail.
    uiLanguage = row.language == 1 ? 0 : 1; // the read must set it either way
    EXPECT_EQ (readLanguageSettings(), row.chosen);
    EXPECT_EQ (uiLanguage.load(), row.language);
}

INSTANTIATE_TEST_SUITE_P (Rows, LanguageFileCases, ::testing::Values (
    FileCase { nullptr, nullptr, false, 0 },    // no file
    FileCase { "id", nullptr, true, 1 },        // helpLang alone counts as chosen
    FileCase { nullptr, "1", true, 0 },         // langChosen alone: English
    FileCase { "ID", "1", true, 0 },            // only exactly "id" is Indonesian
    FileCase { "en", "0", true, 0 },            // helpLang present
    FileCase { "id", "1", true, 1 },
    FileCase { "indonesian", nullptr, true, 0 }));

TEST_F (LanguageSettings, GarbageFileCountsAsNotChosenAndEnglishAndIsKeptAside)
{
    ASSERT_TRUE (languageSettingsPath().getParentDirectory().createDirectory());
    ASSERT_TRUE (languageSettingsPath().replaceWithText ("<<< not xml"));
    uiLanguage = 1;

    EXPECT_FALSE (readLanguageSettings());
    EXPECT_EQ (uiLanguage.load(), 0);
    EXPECT_TRUE (languageSettingsPath().getSiblingFile ("Ondrel.settings.unreadable").existsAsFile());

    // Said once, though the file is opened again at every read and write.
    EXPECT_FALSE (readLanguageSettings());
    writeLanguageSettings (true);
    // Read straight after the write, without waiting for the disk: the new choice must already be
    // visible.
    EXPECT_TRUE (readLanguageSettings());
    EXPECT_EQ (problems.size(), 1);
}

TEST_F (LanguageSettings, AHostileMachineWideFileIsIgnoredAndTheUserFileStillWorks)
{
    ASSERT_TRUE (machineLanguageSettingsPath().getParentDirectory().createDirectory());
    ASSERT_TRUE (machineLanguageSettingsPath().replaceWithText ("<PROPERTIES><?x?>a</PROPERTIES>"));

    EXPECT_FALSE (readLanguageSettings());
    writeLanguageSettings (true);
    EXPECT_TRUE (readLanguageSettings());
    EXPECT_EQ (uiLanguage.load(), 1);
    // Unlike the user's broken file, this one is neither moved aside nor rewritten.
    EXPECT_EQ (machineLanguageSettingsPath().loadFileAsString(), "<PROPERTIES><?x?>a</PROPERTIES>");
    EXPECT_EQ (problems.size(), 1);
}

TEST_F (LanguageSettings, MachineWideFileIsAReadFallback)
{
    juce::StringPairArray values;
    values.set ("helpLang", "id");
    writeFile (machineLanguageSettingsPath(), values);

    EXPECT_TRUE (readLanguageSettings());
    EXPECT_EQ (uiLanguage.load(), 1);

    // The write goes to the user's file; the machine-wide one must still say "id" afterwards.
    writeLanguageSettings (false);
    EXPECT_TRUE (machineLanguageSettingsPath().loadFileAsString().contains ("\"id\""));
}

TEST_F (LanguageSettings, WritingStoresTheLanguageAndChosenAtOnce)
{
    writeLanguageSettings (true);
    EXPECT_EQ (uiLanguage.load(), 1);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());

    {
        // Opened directly, so that the stored values are checked and not what
        // `readLanguageSettings` makes of them.
        juce::PropertiesFile stored (languageSettingsPath(), languageSettingsFile());
        EXPECT_EQ (stored.getValue ("helpLang"), "id");
        EXPECT_TRUE (stored.getBoolValue ("langChosen", false));
    }

    writeLanguageSettings (false);
    EXPECT_EQ (uiLanguage.load(), 0);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    juce::PropertiesFile stored (languageSettingsPath(), languageSettingsFile());
    EXPECT_EQ (stored.getValue ("helpLang"), "en");

    // Set to the opposite of what is stored, so that the 0 below can only come from the file.
    uiLanguage = 1;
    EXPECT_TRUE (readLanguageSettings());
    EXPECT_EQ (uiLanguage.load(), 0);
}

TEST_F (LanguageSettings, WritingWhenTheFileCannotBeWrittenStillSetsTheLanguage)
{
    // A file where the family folder should be: nothing can be saved inside it.
    ASSERT_TRUE (languageSettingsPath().getParentDirectory().replaceWithText ("in the way"));

    writeLanguageSettings (true);

    EXPECT_EQ (uiLanguage.load(), 1);
    EXPECT_FALSE (readLanguageSettings());

    // ... and the user is told so, once.
    writeLanguageSettings (false);
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    // Two writes failed, with different languages, yet one message is expected.
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains (languageSettingsPath().getFullPathName()));
}

TEST_F (LanguageSettings, OnlyTheIndonesianButtonMeansIndonesian)
{
    EXPECT_TRUE (LanguageChoice::answerMeansIndonesian (LanguageChoice::indonesian));
    EXPECT_FALSE (LanguageChoice::answerMeansIndonesian (LanguageChoice::english));
    EXPECT_FALSE (LanguageChoice::answerMeansIndonesian (LanguageChoice::dismissed));
    EXPECT_FALSE (LanguageChoice::answerMeansIndonesian (7));
}

TEST_F (LanguageSettings, TheAnswerIsStoredBeforeTheRestOfStartUpRunsOnce)
{
    int calls = 0;
    bool storedFirst = false;
    // The check sits inside the callback because only there does it prove the order; after the
    // call returns, the write would have been handed over either way.
    LanguageChoice::handleAnswer (LanguageChoice::indonesian, [&]
    {
        ++calls;
        // On the disk, or on its way there: the file writer has it before anything else.
        storedFirst = languageSettingsPath().loadFileAsString().contains ("\"id\"")
                      || DurableWriter::shared().isWriting (languageSettingsPath());
    });

    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (storedFirst);
    EXPECT_EQ (uiLanguage.load(), 1);

    // Dismissing the question still continues the start, with English.
    LanguageChoice::handleAnswer (LanguageChoice::dismissed, [&] { ++calls; });
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (uiLanguage.load(), 0);
}

TEST_F (LanguageSettings, FirstStartChoiceSeedsTheApplicationSettingsOnlyWhenTheyHaveNoLanguage)
{
    // Each block has its own `PropertiesFile`: the first saves its changes when destroyed, and the
    // second then reads them from the disk.
    const auto file = tempHome.configHome().getChildFile ("OndrelQuen").getChildFile ("Ondrel Quen.settings");
    {
        juce::PropertiesFile app (file, juce::PropertiesFile::Options());
        uiLanguage = 1;
        EXPECT_TRUE (seedApplicationLanguage (app));
    }
    {
        juce::PropertiesFile app (file, juce::PropertiesFile::Options());
        EXPECT_EQ (app.getValue ("helpLang"), "id");
        EXPECT_TRUE (app.getBoolValue ("langChosen", false));

        // The interface is now English but the settings already hold "id", so seeding must refuse
        // and leave the stored language alone.
        uiLanguage = 0;
        EXPECT_FALSE (seedApplicationLanguage (app));
        EXPECT_EQ (app.getValue ("helpLang"), "id");
    }
}
} // namespace
