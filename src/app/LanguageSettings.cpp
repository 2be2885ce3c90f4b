/*
 * Reads, stores and asks for the user-interface language. Values come from a per-user file backed
 * by a machine-wide one, while the running program uses the shared uiLanguage value. An answer to
 * the question box goes through handleAnswer into writeLanguageSettings, which changes that value
 * first and the file second. seedApplicationLanguage copies the value into the application
 * settings, so the language must have been read or chosen before it is called.
 */
#include "app/LanguageSettings.h"

#include "core/AppFolders.h"
#include "core/SettingsFile.h"
#include "core/Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{
namespace
{
const juce::Identifier helpLangKey ("helpLang");
const juce::Identifier langChosenKey ("langChosen");

void setUiLanguage (bool indonesian)
{
    uiLanguage.store (indonesian ? 1 : 0);
    installJuceTranslations();
}

/** The per-user file with the machine-wide one as its read fallback. */
struct OpenLanguageFile
{
    OpenLanguageFile()
    {
        auto machineOptions = languageSettingsFile();
        // Keeps the machine-wide file read-only: it serves lookups and is never written from here.
        machineOptions.doNotSave = true;
        machine = openSettingsFileSafely (machineLanguageSettingsPath(), machineOptions, SettingsFileKind::machineWide);
        user = openSettingsFileSafely (languageSettingsPath(), languageSettingsFile());
        user->setFallbackPropertySet (machine.get());
    }

    ~OpenLanguageFile()
    {
        // The per-user set holds a plain pointer to the machine-wide one as its fallback, so it
        // has to be destroyed first.
        user.reset();
        machine.reset();
    }

    std::unique_ptr<juce::PropertiesFile> machine, user;
};
} // namespace

juce::PropertiesFile::Options languageSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ondrel";
    options.filenameSuffix = ".settings";
    options.folderName = "Ondrel";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File languageSettingsPath()
{
    const auto options = languageSettingsFile();
    return familyDataFolder().getChildFile (options.applicationName + options.filenameSuffix);
}

juce::File machineLanguageSettingsPath()
{
    // The variable is a colon-separated list: "/opt/xdg:/etc/xdg" gives
    // /opt/xdg/Ondrel/Ondrel.settings. An unset variable or a relative first entry falls back to
    // /etc/xdg.
    auto dirs = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_DIRS", {});
    auto first = dirs.upToFirstOccurrenceOf (":", false, false).trim();

    if (! juce::File::isAbsolutePath (first))
        first = "/etc/xdg";

    const auto options = languageSettingsFile();
    return juce::File (first).getChildFile (options.folderName).getChildFile (options.applicationName + options.filenameSuffix);
}

bool readLanguageSettings()
{
    OpenLanguageFile file;
    auto& settings = *file.user;

    bool chosen = settings.getBoolValue (langChosenKey, false);

    // getValue and getBoolValue consult the fallback set but containsKey does not, so the
    // machine-wide file is asked separately. With `helpLang` only in that file, the language still
    // counts as chosen.
    if (! chosen)
        chosen = settings.containsKey (helpLangKey) || file.machine->containsKey (helpLangKey);

    // The comparison is exact: a missing key or any value other than "id" gives English.
    setUiLanguage (settings.getValue (helpLangKey, "en") == "id");
    return chosen;
}

void writeLanguageSettings (bool indonesian)
{
    // The choice holds for this run even when the file cannot be written.
    setUiLanguage (indonesian);

    OpenLanguageFile file;
    auto& settings = *file.user;
    settings.setValue (helpLangKey, indonesian ? "id" : "en");
    settings.setValue (langChosenKey, true);

    // Setting values equal to the stored ones does not mark the file as changed, so confirming the
    // same language again touches no disk and reports no failure.
    if (settings.needsToBeSaved())
    {
        settings.getFile().getParentDirectory().createDirectory();

        if (! saveSettingsIfNeeded (settings))
            reportUnsavedSettings (settings);
    }
}

bool seedApplicationLanguage (juce::PropertiesFile& applicationSettings)
{
    // A language already stored in the application settings takes precedence over the one chosen
    // at start.
    if (applicationSettings.containsKey (helpLangKey))
        return false;

    applicationSettings.setValue (helpLangKey, uiLanguage.load() == 1 ? "id" : "en");
    applicationSettings.setValue (langChosenKey, true);
    applicationSettings.getFile().getParentDirectory().createDirectory();

    if (! saveSettingsIfNeeded (applicationSettings))
        reportUnsavedSettings (applicationSettings);

    return true;
}

namespace LanguageChoice
{
bool answerMeansIndonesian (int result) noexcept
{
    return result == indonesian;
}

void handleAnswer (int result, const std::function<void()>& then)
{
    // Stored before the continuation runs, so whatever `then` opens already sees the chosen
    // language. A dismissed box is stored as English and counts as chosen, so readLanguageSettings
    // reports true from then on if the save succeeded.
    writeLanguageSettings (answerMeansIndonesian (result));

    if (then)
        then();
}

std::unique_ptr<juce::AlertWindow> createQuestionWindow()
{
    // Built by hand rather than from MessageBoxOptions: with two buttons the framework
    // gives the second button the same result as Escape, and Escape must mean English.
    auto window = std::make_unique<juce::AlertWindow> (
        translate ("Language / Bahasa"),
        translate ("Choose the language of Ondrel.\nPilih bahasa Ondrel.\n\n"
                   "You can change it later in Setup > Language.\n"
                   "Anda bisa mengubahnya nanti di Setup > Bahasa (Language)."),
        juce::MessageBoxIconType::QuestionIcon);
    window->addButton (translate ("English"), english, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (translate ("Bahasa Indonesia"), indonesian);
    return window;
}

void ask (std::function<void()> then)
{
    auto window = createQuestionWindow();
    // The continuation moves into the callback because this function returns before the user
    // answers. The last argument makes the modal manager delete the window, which is why ownership
    // is given up below.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([then = std::move (then)] (int result) { handleAnswer (result, then); }),
                             true);
    window.release(); // deleted by the modal manager when it closes
}
} // namespace LanguageChoice

} // namespace ondrel
