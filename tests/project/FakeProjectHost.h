#pragma once

#include "FakeMixerHost.h"
#include "ManualClock.h"
#include "core/PropertyList.h"
#include "project/DialogPresenter.h"
#include "project/MixerDocument.h"
#include "project/ProjectDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ondrel::test
{

//==============================================================================
/** Delays the test fires by hand, the settings and fade as plain values. */
class FakeProjectHost : public ProjectHost
{
public:
    struct Delayed
    {
        int delayMs = 0;
        std::function<void()> call;
    };

    void callAfter (int delayMs, std::function<void()> call) override { delayed.push_back ({ delayMs, std::move (call) }); }
    void storeRecentFiles (const juce::String& joined) override
    {
        recentSetting = joined;
        ++recentWrites;
    }
    juce::File documentsFolder() override { return documents; }
    double engineSampleRate() override { return sampleRate; }
    void setSceneFade (float step, float target) override { fades.push_back ({ step, target }); }
    void sleepMs (int ms) override { sleeps.push_back (ms); }
    void setStoreCaption (const juce::String& caption) override { storeCaption = caption; }
    void announce (const juce::String& text) override { announcements.add (text); }

    /** Runs the delayed call at `index` (in the order they were asked for) and drops it. */
    void fire (size_t index = 0)
    {
        auto call = std::move (delayed.at (index).call);
        delayed.erase (delayed.begin() + (long) index);
        call();
    }

    std::vector<Delayed> delayed;
    juce::String recentSetting;
    int recentWrites = 0;
    juce::File documents;
    double sampleRate = 48000.0;
    std::vector<std::pair<float, float>> fades;
    std::vector<int> sleeps;
    juce::String storeCaption { "Store" };
    juce::StringArray announcements;
};

//==============================================================================
/** Keeps every box, dialog and chooser until the test answers it. */
class FakeDialogs : public DialogPresenter
{
public:
    void showAlert (const Alert& alert, std::function<void (int)> onResult) override
    {
        alerts.push_back (alert);
        alertCallbacks.push_back (std::move (onResult));
    }
    void askName (const NameDialog& dialog, std::function<void (int, const juce::String&)> onResult) override
    {
        names.push_back (dialog);
        nameCallback = std::move (onResult);
    }
    void chooseFile (const FileChoice& choice, std::function<void (const juce::File&)> onResult) override
    {
        choosers.push_back (choice);
        chooserCallback = std::move (onResult);
    }
    void showComponents (const ComponentDialog& dialog, std::function<void (int)> onResult) override
    {
        componentDialogs.push_back (dialog);
        componentCallback = std::move (onResult);
    }

    /** Answers the last box (one without a callback is only taken away). */
    void answerAlert (int result)
    {
        ASSERT_FALSE (alertCallbacks.empty());
        auto call = std::move (alertCallbacks.back());
        alertCallbacks.pop_back();
        if (call)
            call (result);
    }
    void answerName (int result, const juce::String& text)
    {
        auto call = std::move (nameCallback);
        nameCallback = nullptr;
        ASSERT_TRUE (call != nullptr);
        call (result, text);
    }
    void answerChooser (const juce::File& file)
    {
        auto call = std::move (chooserCallback);
        chooserCallback = nullptr;
        ASSERT_TRUE (call != nullptr);
        call (file);
    }
    /** Answers the last component dialog (its components stay in componentDialogs). */
    void answerComponents (int result)
    {
        auto call = std::move (componentCallback);
        componentCallback = nullptr;
        ASSERT_TRUE (call != nullptr);
        call (result);
    }
    /** The component of this type in the last component dialog, or null. */
    template <typename Type>
    std::shared_ptr<Type> shownComponent() const
    {
        if (componentDialogs.empty())
            return nullptr;
        for (const auto& component : componentDialogs.back().components)
            if (auto typed = std::dynamic_pointer_cast<Type> (component))
                return typed;
        return nullptr;
    }

    std::vector<Alert> alerts;
    std::vector<std::function<void (int)>> alertCallbacks;
    std::vector<NameDialog> names;
    std::function<void (int, const juce::String&)> nameCallback;
    std::vector<FileChoice> choosers;
    std::function<void (const juce::File&)> chooserCallback;
    std::vector<ComponentDialog> componentDialogs;
    std::function<void (int)> componentCallback;
};

//==============================================================================
/** A project document over a fake mixer, with a temporary folder of its own for its
    files: a name of its own, since ctest runs the cases of one fixture in parallel
    processes. */
struct ProjectRig : ::testing::Test
{
    FakeMixerHost host;
    ManualClock clock;
    MixerDocument document { host, clock };
    FakeProjectHost projectHost;
    FakeDialogs dialogs;
    juce::File currentFile;
    juce::RecentlyOpenedFilesList recent;
    std::unique_ptr<ProjectDocument> project = std::make_unique<ProjectDocument> (document, host, projectHost, dialogs, currentFile, recent);
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ondrel-project-" + juce::Uuid().toString());

    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** Writes a root dictionary given as JSON as a property list file of the folder. */
    juce::File writeRoot (const juce::String& name, const juce::String& json)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writePlistFile (file, juce::JSON::parse (json))) << name;
        return file;
    }
};

} // namespace ondrel::test
