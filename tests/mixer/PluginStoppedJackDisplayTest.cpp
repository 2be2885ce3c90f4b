// A plug-in that crashes in its process call takes the program with it: a child process
// of the test starts the mixer on the private JACK server with a project that holds
// "Test Late Crash" and dies in its first blocks, or long after its first ten seconds.
// The next start finds the record the crash guard or the fatal-signal handler left,
// asks once, and opens the project as the answer says: "Keep it off" shows the slot
// bypassed with its state kept for the next save (which keeps the bypass the user
// chose) and the plug-in switched off in the manager, "Load" loads it as before.
#include "ChildOnJack.h"
#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "TestBundles.h"

#include "effects/space/SpaceEffects.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
using namespace ondrel;

constexpr const char* childVariable = "ONDREL_STOPPED_PLUGIN_CHILD";
constexpr const char* childSuite = "PluginStoppedTheMixerChild";
constexpr const char* childName = "StartsOnJackWithTheRecentProjectAndDiesInThePlugIn";
constexpr int crashBlock = 40;   // about 0.4 s of blocks of 512 at 48 kHz
constexpr int lateCrashBlock = 1200;   // 12.8 s: past the ten seconds the crash guard's watch covers
constexpr int slot = 1;          // after the Test Tone in slot 0, which keeps Audio 1 playing

using test::childOnJack::jackMixerOptions;

ChannelStrip* firstAudioStrip (MainComponent& mixer)
{
    return test::childOnJack::audioStrip1 (mixer);
}

/** The slot's box and every item of the plug-in in its list say it is off, not gone. */
void expectSaidOff (ChannelStrip& strip, int pluginId)
{
    auto& box = strip.insertBoxes[slot];
    EXPECT_EQ (box.getText(), "Test Late Crash (off)");
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        if (it.getItem().itemID == pluginId)
        {
            ++items;
            EXPECT_EQ (it.getItem().text, "Test Late Crash (off)");
        }
    EXPECT_GE (items, 1);
}

//==============================================================================
/** The child's side: the mixer on JACK opens the recent project, whose plug-in ends the
    process. */
void startOnJackAndDieInThePlugIn()
{
    registerSpaceEffects();
    auto mixer = std::make_unique<MainComponent> (jackMixerOptions());
    mixer->showAlert = [] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
    {
        std::cout << "child: alert " << o.getMessage() << std::endl;
    };
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "no JACK device";
    ASSERT_NE (mixer->startDocument(), juce::File()) << "no project opened";

    std::cout << "child: opened " << mixer->startDocument().getFullPathName() << std::endl;

    test::runMessageLoopFor (40000);
    ADD_FAILURE() << "the plug-in did not end the process";
}

[[maybe_unused]] const bool childRegistered
    = test::childOnJack::registerChildTest (childVariable, childSuite, childName, startOnJackAndDieInThePlugIn);

//==============================================================================
struct AnswerRow
{
    const char* what;
    int result;   // 1 "Load", 0 "Keep it off"
};

class PluginStoppedTheMixer : public test::childOnJack::PlugInOnJackTest, public ::testing::WithParamInterface<AnswerRow>
{
protected:
    PluginStoppedTheMixer() : PlugInOnJackTest ("Test Late Crash") {}

    /** A project with the plug-in in Audio 1's second slot, set to crash in its 40th block
        (or `blocks`) after a prepare, saved by a mixer on the fake device, which runs only
        the blocks the test asks for; its state text. */
    juce::String saveProjectWithThePlugIn (const juce::File& file, int blocks = crashBlock)
    {
        mixer = makeMixer();
        auto* device = dynamic_cast<test::FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
        auto* strip = firstAudioStrip (*mixer);

        if (device == nullptr)
            return {};
        if (strip == nullptr)
            return {};

        // A playing strip: the Test Tone, then the plug-in.
        auto tone = captureStripSettings (*strip);
        tone.insertId[0] = test::testToneId;
        tone.insertNp[0] = 6;
        tone.insertParams[0] = { 0.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };
        applyStripSettings (*strip, tone);

        // "Blocks" goes from 0 to 100000; three of the 39 blocks it survives take the change.
        const auto state = test::childOnJack::saveProjectWithThePlugInSet (*mixer, *device, *strip, slot, pluginId, "Blocks",
                                                                           (float) blocks / 100000.0f, file);
        mixer.reset();
        return state;
    }

    /** Runs this test program's child test with the same home, once the JACK server holds no
        client of the program, and waits until the dead child's client is gone; its output. */
    juce::String runChild()
    {
        return test::runChildOnJack (childVariable, tempHome.home(), childSuite, childName).output;
    }

    PluginCrashGuard& guard() { return PluginHost::instance().crashGuard(); }

    juce::StringArray deviceNotes;
};

TEST_P (PluginStoppedTheMixer, TheNextStartAsksOnceAndOpensTheProjectAsTheAnswerSays)
{
    const auto project = tempHome.home().getChildFile ("Late.ondquen");
    const auto state = saveProjectWithThePlugIn (project);
    ASSERT_TRUE (state.isNotEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (guard().records().empty()) << "the mixer that saved it left nothing in progress";
    writeSettings ({ { "recentFiles", project.getFullPathName() } });

    // The child starts with the project and dies in the plug-in's 40th block.
    const auto output = runChild();
    ASSERT_TRUE (output.contains ("child: opened")) << output;
    EXPECT_FALSE (output.contains ("[  PASSED  ]") || output.contains ("[  FAILED  ]")) << "the child ended on its own:\n" << output;
    const auto left = guard().leftBehind();
    ASSERT_EQ (left.size(), 1u) << output;
    EXPECT_EQ (left[0].identifier, description.createIdentifierString());
    EXPECT_EQ (left[0].name, "Test Late Crash");
    EXPECT_EQ (left[0].step, PluginCrashGuard::Step::process);

    // The next start asks once, before it opens the project.
    juce::StringArray questions, buttons;
    mixer = makeMixerWithoutDevice();
    mixer->showAlert = [&] (const juce::MessageBoxOptions& o, std::function<void (int)> done, bool)
    {
        questions.add (o.getMessage());
        for (int i = 0; i < o.getNumButtons(); ++i)
            buttons.add (o.getButtonText (i));
        if (done)
            done (GetParam().result);
    };
    // The project was saved on the fake device, which this start does not have.
    mixer->showDeviceAlert = [&] (const juce::MessageBoxOptions& o) { deviceNotes.add (o.getMessage()); };
    EXPECT_EQ (mixer->startDocument(), juce::File()) << "the project waits for the answer";
    // The project opens in steps after the answer, its state taken in by the last.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return mixer->startDocument() != juce::File() && mixer->currentFile == mixer->startDocument(); },
                                            5000));
    ASSERT_EQ (questions.size(), 1) << questions.joinIntoString ("\n");
    EXPECT_EQ (questions[0], "The plug-in Test Late Crash stopped Ondrel Quen the last time it was used. Load it again?");
    EXPECT_EQ (buttons, (juce::StringArray { "Load", "Keep it off" }));
    EXPECT_TRUE (guard().leftBehind().empty()) << "answered: the record is gone";

    auto* strip = firstAudioStrip (*mixer);
    ASSERT_NE (strip, nullptr);
    auto& host = PluginHost::instance();
    const bool keptOff = GetParam().result == 0;

    if (keptOff)
    {
        test::runMessageLoopFor (500);
        EXPECT_EQ (strip->insertEffects[slot], nullptr) << "the plug-in is not made";
        EXPECT_TRUE (strip->bypassButtons[slot].getToggleState());
        EXPECT_EQ (strip->insertBoxes[slot].getSelectedId(), pluginId);
        EXPECT_FALSE (host.isEnabled (description)) << "switched off in the manager";
        EXPECT_TRUE (host.isKeptOff (description));
        expectSaidOff (*strip, pluginId);
    }
    else
    {
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip->insertEffects[slot] != nullptr; }, 5000));
        EXPECT_FALSE (strip->bypassButtons[slot].getToggleState());
        EXPECT_TRUE (host.isEnabled (description));
        EXPECT_FALSE (host.isKeptOff (description));
    }

    // The next save holds the plug-in with its state as it was.
    {
        const ScopedPluginStateForm inlineStates (true);
        const auto settings = captureStripSettings (*strip);
        EXPECT_EQ (settings.insertId[slot], pluginId);
        EXPECT_FALSE (settings.insertBypassed[slot]) << "the bypass the user chose, not the one forced";
        EXPECT_EQ (settings.insertPluginName[slot], "Test Late Crash");
        EXPECT_EQ (settings.insertPluginState[slot], state);
    }
    const auto again = tempHome.home().getChildFile ("Again.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (again));
    EXPECT_TRUE (again.loadFileAsString().contains (state));

    if (keptOff)
    {
        // Switched on in the manager, the slot loads it with the state it kept.
        host.setEnabled (description, true);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip->insertEffects[slot] != nullptr; }, 5000));
        auto* hosted = dynamic_cast<HostedPluginEffect*> (strip->insertEffects[slot].get());
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getState(), state);
        EXPECT_FALSE (strip->bypassButtons[slot].getToggleState()) << "as the user left it";
        EXPECT_FALSE (host.isKeptOff (description));
    }

    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

//==============================================================================
using PluginStoppedTheMixerLate = PluginStoppedTheMixer;

TEST_F (PluginStoppedTheMixerLate, ACrashLongAfterTheFirstTenSecondsIsNamedAtTheNextStart)
{
    const auto project = tempHome.home().getChildFile ("Later.ondquen");
    const auto state = saveProjectWithThePlugIn (project, lateCrashBlock);
    ASSERT_TRUE (state.isNotEmpty()) << warnings.joinIntoString ("\n");
    writeSettings ({ { "recentFiles", project.getFullPathName() } });

    // The child plays for 12.8 s, when the crash guard's record of the first seconds is
    // long gone, and dies in the plug-in's process call.
    const auto output = runChild();
    ASSERT_TRUE (output.contains ("child: opened")) << output;
    EXPECT_FALSE (output.contains ("[  PASSED  ]") || output.contains ("[  FAILED  ]")) << "the child ended on its own:\n" << output;

    // Only the fatal-signal handler's record names it.
    const auto folder = guard().ownFile().getParentDirectory();
    const auto faults = folder.findChildFiles (juce::File::findFiles, false, "PluginsInProgress-*-fault.xml");
    ASSERT_EQ (faults.size(), 1) << output;
    EXPECT_TRUE (faults[0].loadFileAsString().contains ("name=\"Test Late Crash\" step=\"process\" thread=\"faulting\""))
        << faults[0].loadFileAsString();
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "PluginsInProgress-*.xml"))
    {
        if (file != faults[0] && file != guard().ownFile())
        {
            EXPECT_FALSE (file.loadFileAsString().contains ("Test Late Crash")) << file.loadFileAsString();
        }
    }

    const auto left = guard().leftBehind();
    ASSERT_EQ (left.size(), 1u) << output;
    EXPECT_EQ (left[0], (PluginCrashGuard::Record { description.createIdentifierString(), "Test Late Crash",
                                                    PluginCrashGuard::Step::process }));

    // The next start asks once; "Keep it off" opens the project with the slot bypassed.
    juce::StringArray questions;
    mixer = makeMixerWithoutDevice();
    ASSERT_TRUE (test::childOnJack::answerTheStartWith (*mixer, 0, questions));
    EXPECT_EQ (questions, juce::StringArray ("The plug-in Test Late Crash stopped Ondrel Quen the last time it was used. Load it again?"));
    EXPECT_TRUE (guard().leftBehind().empty());
    auto* strip = firstAudioStrip (*mixer);
    ASSERT_NE (strip, nullptr);
    test::childOnJack::expectKeptOff (*strip, slot, description, state);
    expectSaidOff (*strip, pluginId);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Answers, PluginStoppedTheMixer,
                          ::testing::Values (AnswerRow { "Keep it off", 0 }, AnswerRow { "Load", 1 }),
                          [] (const auto& info) { return info.param.result == 0 ? std::string ("KeepItOff") : std::string ("Load"); });

} // namespace
