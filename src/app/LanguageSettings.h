#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/*  The user-interface language kept in the product family's own settings file,
    <APPDATA>/Ondrel/Ondrel.settings (keys `helpLang`: "id" or "en", and `langChosen`).
    A machine-wide file of the same name under the first $XDG_CONFIG_DIRS folder (default
    /etc/xdg/Ondrel) is read as a fallback for missing keys; writes go to the per-user file
    only. Every call opens the file and closes it again. Message thread.
*/

/** The settings-file options of the language file ("Ondrel", ".settings", folder "Ondrel",
    per user, case-sensitive keys, 3000 ms save delay, XML). */
juce::PropertiesFile::Options languageSettingsFile();

/** The per-user language file: <APPDATA>/Ondrel/Ondrel.settings. */
juce::File languageSettingsPath();

/** The machine-wide read-only fallback of the language file. */
juce::File machineLanguageSettingsPath();

/** Sets the UI language from the file (Indonesian exactly when `helpLang` is "id"),
    installs the framework translations and returns whether a language was chosen before
    (`langChosen` true, or `helpLang` present at all). */
bool readLanguageSettings();

/** Sets the UI language at once (and the framework translations), then stores it:
    `helpLang` "id" or "en" and `langChosen` true, saved immediately. */
void writeLanguageSettings (bool indonesian);

/** When the application settings have no `helpLang` yet, seeds `helpLang` (and
    `langChosen`) there from the current UI language, so the mixer opens in the language
    picked at first start. True when it wrote. */
bool seedApplicationLanguage (juce::PropertiesFile& applicationSettings);

//==============================================================================
namespace LanguageChoice
{
    /** The results the question box gives: 1 for "English", 2 for "Bahasa Indonesia";
        Escape and every other way of dismissing it give 0. */
    enum Answer { dismissed = 0, english = 1, indonesian = 2 };

    /** True only for the "Bahasa Indonesia" button; any other result means English. */
    bool answerMeansIndonesian (int result) noexcept;

    /** Stores the answer of the question (writeLanguageSettings) and then calls `then` once. */
    void handleAnswer (int result, const std::function<void()>& then);

    /** The question box (question icon, title, bilingual message, the buttons "English" and
        "Bahasa Indonesia"), every text passed through translate; not yet shown. */
    std::unique_ptr<juce::AlertWindow> createQuestionWindow();

    /** Shows the first-run language question asynchronously and returns at once; `then`
        runs after the answer has been stored. */
    void ask (std::function<void()> then);
}

} // namespace ondrel
