#pragma once

// The program as a child process of a display test (runChildTest reads its output line by
// line as it comes, so the parent can end it from outside at the moment a line tells):
// its home past the first start's questions, and what it leaves to be read.

#include "ChildTests.h"
#include "MessageLoop.h"
#include "TempHome.h"

#include "app/LanguageSettings.h"
#include "app/OndrelApplication.h"
#include "core/AppFolders.h"
#include "platform/DurableWriter.h"
#include "project/ProjectDocument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace ondrel::test
{

/** The seconds the framework's reader reads from an audio file; -1 when it reads none. */
inline double readableSeconds (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return -1.0;
    return (double) reader->lengthInSamples / reader->sampleRate;
}

/** A home past the first start's questions: the language chosen, the donation window shown. */
inline void passFirstStartQuestions()
{
    writeLanguageSettings (false);
    programDataFolder().createDirectory();
    programDataFolder().getChildFile ("donation_shown").create();

    // The child reads them from the disk.
    DurableWriter::shared().waitUntilDone (10000);
}

/** A test of the program as a child on the private JACK server, one per row: skipped
    without that server, its home past the first start's questions. */
template <typename Row>
class ProgramChildTest : public TempHomeTest, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        passFirstStartQuestions();
    }
};

/** The program started as the framework starts it, its main window on the screen. */
struct StartedProgram
{
    std::unique_ptr<OndrelApplication> app;
    bool quitAsked = false;
    MainComponent* mixer = nullptr;

    /** Starts it; `adjust` may change its hooks first (the quit's is the test's). */
    bool start (const std::function<void (OndrelApplication::Hooks&)>& adjust = {})
    {
        juce::JUCEApplicationBase::createInstance = &createApplication;
        OndrelSplash::soundDeviceTypes() = [] { return std::vector<std::unique_ptr<juce::AudioIODeviceType>>(); };

        OndrelApplication::Hooks hooks;
        if (adjust)
            adjust (hooks);
        hooks.quit = [this] { quitAsked = true; };   // the framework's loop would end here
        app = std::make_unique<OndrelApplication> (hooks);
        app->initialise ({});
        if (! test::runMessageLoopUntil ([this] { return app->getMainWindow() != nullptr; }, 10000))
            return false;
        if (auto* splash = app->getSplash())
            splash->close();
        if (! test::runMessageLoopUntil ([this] { return app->getMainWindow()->isShowing(); }, 5000))
            return false;

        // The project opens in steps; what the test changes comes after its last.
        mixer = app->getMainWindow()->mixer();
        return mixer != nullptr && test::runMessageLoopUntil ([this] { return mixer->currentFile == mixer->startDocument(); }, 5000);
    }

    ChannelStrip* firstAudioStrip() const
    {
        for (auto* strip : mixer->strips)
            if (strip->getType() == ChannelStrip::ChannelType::audio)
                return strip;
        return nullptr;
    }

    /** The main window's title. */
    juce::String title() const { return app->getMainWindow()->getName(); }

    /** A committed change of the first audio strip's fader, shown in the title. */
    void changeFader (double db)
    {
        firstAudioStrip()->setFaderAlone (db);
        mixer->commitIfChanged();
        mixer->showDocumentTitle();
    }

    /** Prints each message box on the screen as a line "child: alert <its text>". */
    void printAlerts() const
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                std::cout << "child: alert " << alert->getDescription() << std::endl;
    }

    /** A start after an earlier one: the program started and half a second later what it shows
        printed, each message box, the title ("child: title ...") and the first audio strip's
        fader ("child: fader ..."); false when it did not start or has no audio strip. */
    bool startAndTell()
    {
        if (! start())
            return false;

        test::runMessageLoopFor (500);
        printAlerts();

        auto* strip = firstAudioStrip();
        if (strip == nullptr)
            return false;

        std::cout << "child: title " << title() << std::endl;
        std::cout << "child: fader " << juce::String (strip->fader.getValue(), 6) << std::endl;
        return true;
    }

    /** Closes what is modal and shuts the program down, as the framework's end of its loop does. */
    void shutDown()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        test::runMessageLoopFor (100);
        app->shutdown();
    }

    /** Ctrl+S through the window, as the keyboard gives it; false without a window peer. */
    bool pressSave()
    {
        auto* peer = app->getMainWindow()->getPeer();
        return peer != nullptr && peer->handleKeyPress (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0));
    }
};

/** The first audio strip's fader in the active scene of a project file's contents; NaN without one. */
inline double firstAudioFaderIn (const ProjectFileContents& contents)
{
    if (contents.status != ProjectFileContents::Status::ok)
        return std::nan ("");

    if (const auto* strips = contents.scenes[(size_t) contents.activeScene].state["strips"].getArray())
        for (const auto& entry : *strips)
            if ((int) entry["type"] == (int) ChannelStrip::ChannelType::audio)
                return (double) entry["settings"]["fader"];
    return std::nan ("");
}

} // namespace ondrel::test
