#pragma once

#include "MessageLoop.h"
#include "MixerTestRig.h"

#include "core/Translation.h"
#include "platform/ScreenReaderState.h"
#include "platform/ShellOpen.h"
#include "ui/Announce.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel::test
{

/** An alert the mixer showed. */
struct ShownAlert
{
    juce::String title, message;
    juce::MessageBoxIconType icon;
    int buttons = 0;
    bool atPointer = false;
};

/**
    A mixer window whose alerts, desktop launches and screen-reader announcements are
    caught instead of shown, with a screen reader that runs.
*/
class CapturingMixerTest : public MixerWindowTest
{
protected:
    void SetUp() override
    {
        MixerWindowTest::SetUp();
        mixer->showAlert = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool atPointer)
        {
            alerts.push_back ({ o.getTitle(), o.getMessage(), o.getIconType(), o.getNumButtons(), atPointer });
            lastResult = std::move (done);
        };
        setShellLauncher ([this] (const juce::StringArray& args) { launched.add (args.joinIntoString ("|")); return launchWorks; });
        ScreenReaderState::shared().setQuery ([] { return true; });
        setAnnouncementSink ([this] (const juce::String& text, bool) { spoken.add (text); });
    }

    void TearDown() override
    {
        setAnnouncementSink (nullptr);
        ScreenReaderState::shared().setQuery ([] { return false; });
        setShellLauncher ({});
        MixerWindowTest::TearDown();
        installJuceTranslations();
    }

    /** Writes into the mixer's own settings file (the mixer keeps it open). */
    void set (const std::map<juce::String, juce::String>& values)
    {
        for (const auto& [key, value] : values)
            mixer->settingsFile()->setValue (key, value);
    }

    /** A value as the settings file holds it on disk, "<absent>" when missing. */
    juce::String stored (const char* key) { return storedSettings()->getValue (key, "<absent>"); }

    std::vector<ShownAlert> alerts;
    std::function<void (int)> lastResult;
    juce::StringArray launched, spoken;
    bool launchWorks = true;
};

} // namespace ondrel::test
