// The program on the private JACK server with "Test Gain" in a strip's first insert slot:
// it halves a test tone, a project keeps it with its state, and a project whose plug-in
// is gone opens with one warning and keeps the slot as it was; a wheel turned in its own
// editor is an unsaved change that the recovery copy holds as soon as a fader's. "Test
// Synth" on an Instrument strip plays a note that comes through the strip's MIDI route.
#include "ChildOnJack.h"
#include "DisplayWheel.h"
#include "MenuWalk.h"
#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "PeerClicks.h"
#include "TestBundles.h"

#include "core/AppFolders.h"
#include "effectui/PluginSeam.h"
#include "effects/space/SpaceEffects.h"
#include "hardware/JackDevice.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginStatePool.h"
#include "plugins/views/PluginEditorHolder.h"
#include "project/RecoveryCopy.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
using namespace ondrel;

constexpr int toBus1 = 7001;
constexpr int fromBus1 = 13;
constexpr float halfInDb = -6.0206f;

class PluginOnJack : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerSpaceEffects();
        setInsertAlertSink ([this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); });

        // A scan's result on disk, as the program finds it at start: "Test Gain" and
        // "Test Synth" in ~/.vst3.
        test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Synth" });
        {
            PluginHost scanned { PluginHost::Options() };
            scanned.ensureLoaded();
            juce::VST3PluginFormat format;

            for (auto* id : { &gainId, &synthId })
            {
                const auto* bundle = id == &gainId ? "Test Gain.vst3" : "Test Synth.vst3";
                juce::OwnedArray<juce::PluginDescription> found;
                format.findAllTypesForFile (found, test::userVst3Folder().getChildFile (bundle).getFullPathName());
                ASSERT_EQ (found.size(), 1) << bundle;
                scanned.knownList().addType (*found[0]);
                *id = PluginIds::hashIdOf (found[0]->createIdentifierString());
                ASSERT_TRUE (test::runMessageLoopUntil ([&] { return scanned.isKnownId (*id); }, 3000)) << bundle;
            }

            ASSERT_TRUE (test::runMessageLoopUntilWritten());   // (the list's file goes through the writer)
            ASSERT_TRUE (scanned.knownListFile().existsAsFile());

            // A host of this process loaded by an earlier test reads no list again.
            if (auto& host = PluginHost::instance(); host.isLoaded())
            {
                host.knownList().clear();
                host.knownList().clearBlacklistedFiles();
                for (const auto& type : scanned.knownList().getTypes())
                    host.knownList().addType (type);
                host.rebuildIds();
            }
        }

        makeMixer();
    }

    void TearDown() override
    {
        mixer.reset();
        setInsertAlertSink (nullptr);
        MixerTest::TearDown();
    }

    void makeMixer (bool withRecoveryCopy = false)
    {
        auto options = testOptions();
        options.recoveryCopy = withRecoveryCopy;
        options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
        {
            manager.addAudioDeviceType (ondrel::makeJackDeviceType());
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->showAlert = [this] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool) { alerts.add (o.getMessage()); };
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    ChannelStrip& audioStrip (int index)
    {
        for (auto* s : mixer->strips)
            if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == index)
                return *s;

        ADD_FAILURE() << "no Audio strip " << index;
        return *mixer->strips.getFirst();
    }

    /** Audio 1 plays a -12 dBFS 1 kHz tone into Bus 1, Audio 2 takes Bus 1. */
    void toneThroughBusOne()
    {
        auto& source = audioStrip (1);
        auto settings = captureStripSettings (source);
        settings.insertId[0] = test::testToneId;
        settings.insertNp[0] = 6;
        settings.insertParams[0] = { 0.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };
        settings.outputId = toBus1;
        applyStripSettings (source, settings);

        auto& target = audioStrip (2);
        auto into = captureStripSettings (target);
        into.inputId = fromBus1;
        applyStripSettings (target, into);
    }

    /** The hosted effect in slot 0 of Audio 2 once one has arrived that `isWanted` (when
        given) accepts; the last one seen (or null) after 5 s. */
    HostedPluginEffect* waitForHostedEffect (std::function<bool (HostedPluginEffect&)> isWanted = {})
    {
        HostedPluginEffect* hosted = nullptr;
        test::runMessageLoopUntil ([&]
        {
            hosted = dynamic_cast<HostedPluginEffect*> (audioStrip (2).insertEffects[0].get());
            return hosted != nullptr && (! isWanted || isWanted (*hosted));
        }, 5000);
        return hosted;
    }

    /** A new Instrument strip, as the Add Channel button makes one, with "Test Synth" chosen
        in its first slot; null when the strip or the synth did not come within 5 s. */
    ChannelStrip* instrumentStripWithSynth()
    {
        auto* strip = mixer->addChannel (ChannelStrip::ChannelType::instrument);
        if (strip == nullptr)
            return nullptr;

        strip->addInsertSlotItem (0, synthId, {});
        strip->insertBoxes[0].setSelectedId (synthId, juce::sendNotificationSync);
        const auto arrived = test::runMessageLoopUntil ([strip]
        {
            return dynamic_cast<HostedPluginEffect*> (strip->insertEffects[0].get()) != nullptr;
        }, 5000);
        return arrived ? strip : nullptr;
    }

    static float gainValueOf (HostedPluginEffect& effect)
    {
        auto* param = test::findParameter (effect.plugin(), "Gain");
        return param != nullptr ? param->getValue() : -1.0f;
    }

    /** The strip's loudest output over `ms`, in dBFS. */
    float outputPeakOver (ChannelStrip& strip, int ms) { return test::childOnJack::outputPeakOver (*mixer, strip, ms); }

    static void setGain (HostedPluginEffect& effect, float gain)
    {
        auto* param = test::findParameter (effect.plugin(), "Gain");
        ASSERT_NE (param, nullptr);
        param->beginChangeGesture();
        param->setValueNotifyingHost (gain / 4.0f);
        param->endChangeGesture();

        // The plug-in takes a host's change in with its next blocks; its state follows then.
        test::runMessageLoopFor (300);
    }

    /** Test Gain in Audio 2's first slot, chosen in the slot as the user does. */
    HostedPluginEffect* chooseTestGain()
    {
        auto& strip = audioStrip (2);
        strip.addInsertSlotItem (0, gainId, {});
        strip.insertBoxes[0].setSelectedId (gainId, juce::sendNotificationSync);
        return waitForHostedEffect();
    }

    /** Audio 1's tone through Bus 1 into Audio 2 (its level there, without a plug-in, in
        `dry`), Test Gain at 0.5 chosen in Audio 2's first slot (its state in `state`), and
        the project saved as `name` in the home; an empty file when a step failed. */
    juce::File projectWithGainAtHalf (const char* name, float* dry = nullptr, juce::String* state = nullptr)
    {
        toneThroughBusOne();

        if (dry != nullptr)
            *dry = outputPeakOver (audioStrip (2), 200);

        auto* gain = chooseTestGain();

        if (gain == nullptr)
            return {};

        setGain (*gain, 0.5f);

        if (state != nullptr)
            *state = gain->getState();

        const auto file = tempHome.home().getChildFile (name);
        return mixer->project().buildSessionDocument (file) ? file : juce::File();
    }

    int gainId = 0, synthId = 0;
    std::unique_ptr<MainComponent> mixer;
    juce::StringArray warnings, alerts;
};

/** The holder on the screen that shows a plug-in's own editor (not our parameter editor). */
PluginEditorHolder* ownEditorOnTheScreen()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        std::vector<juce::Component*> pending { desktop.getComponent (i) };

        while (! pending.empty())
        {
            auto* c = pending.back();
            pending.pop_back();

            if (auto* holder = dynamic_cast<PluginEditorHolder*> (c); holder != nullptr && ! holder->isGenericEditor()
                                                                        && holder->isShowing())
                return holder;

            for (auto* child : c->getChildren())
                pending.push_back (child);
        }
    }

    return nullptr;
}

/** The plug-in state of Audio 2's first slot in the recovery copy (empty without a copy). */
juce::String slotStateInTheCopy()
{
    const auto recovered = readRecoveryFile (programDataFolder().getChildFile (recoveryFileName));

    if (recovered.status != RecoveredDocument::Status::ok)
        return {};

    const auto& scene = recovered.contents.scenes[(size_t) recovered.contents.activeScene];

    for (const auto& entry : *scene.state["strips"].getArray())
        if ((int) entry["type"] == 0 && (int) entry["index"] == 2)
        {
            const auto text = entry["settings"]["insertPluginState"][0].toString();
            const auto pooled = pooledPluginState (text);
            return pooled.isNotEmpty() ? pooled : text;
        }

    return {};
}

//==============================================================================
TEST_F (PluginOnJack, AWheelTurnInTestGainsOwnEditorIsAnUnsavedChangeInTheRecoveryCopyWithinTwoAndAHalfSeconds)
{
    // The effect windows reach the plug-in's own editor as the program's do.
    EffectUi::setPluginSeam (&insertPluginHost());
    const juce::ScopeGuard seamOnlyHere { [] { EffectUi::setPluginSeam (nullptr); } };
    mixer.reset();
    makeMixer (true);
    auto* gain = chooseTestGain();
    ASSERT_NE (gain, nullptr);

    // The project saved with the plug-in as it came: nothing unsaved, no copy.
    const auto project = tempHome.home().getChildFile ("Wheel.ondquen");
    test::runMessageLoopFor (1500);
    mixer->currentFile = project;
    mixer->saveFile();
    ASSERT_TRUE (test::runMessageLoopUntilWritten());
    test::runMessageLoopFor (500);
    ASSERT_FALSE (mixer->documentDirty);
    ASSERT_FALSE (programDataFolder().getChildFile (recoveryFileName).exists());

    // A click on the slot opens the plug-in's own editor.
    auto& box = audioStrip (2).insertBoxes[0];
    test::clickThroughPeer (box, { 8, box.getHeight() / 2 });
    PluginEditorHolder* holder = nullptr;
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return (holder = ownEditorOnTheScreen()) != nullptr; }, 5000));
    // The hand rests a while, as it does before a turn; the program's windows see nothing
    // of the turn itself.
    test::runMessageLoopFor (3000);
    const auto before = gainValueOf (*gain);
    const auto centre = holder->getEditor().getScreenBounds().getCentre();
    ASSERT_TRUE (test::turnWheelOnTheDisplay (centre, 2)) << "no XTest on the display";
    const auto turned = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return std::abs (gainValueOf (*gain) - before) > 0.05f; }, 2000))
        << "the plug-in's knob did not turn: " << gainValueOf (*gain);

    // The wheel's value in the copy, counted from the turn's end.
    juce::String inTheCopy;
    const bool copied = test::runMessageLoopUntil ([&]
    {
        inTheCopy = slotStateInTheCopy();
        return inTheCopy.isNotEmpty() && inTheCopy == gain->getState();
    }, 6000);
    const auto copiedAfter = juce::Time::getMillisecondCounter() - turned;
    ASSERT_TRUE (copied) << "copy: " << inTheCopy << ", plug-in: " << gain->getState();
    EXPECT_LE (copiedAfter, 2500u);
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_TRUE (MainComponent::windowTitleFor (mixer->currentFile, mixer->documentDirty).endsWith (" *"));
    mixer->discardRecovery();
}

TEST_F (PluginOnJack, TestGainAtHalfHalvesAToneAndAProjectBringsItBackWithItsState)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");
    ASSERT_TRUE (PluginHost::instance().isKnownId (gainId));

    toneThroughBusOne();
    auto& strip = audioStrip (2);
    const auto dry = outputPeakOver (strip, 200);
    ASSERT_GT (dry, -20.0f) << "the tone reaches Audio 2";

    auto* gain = chooseTestGain();
    ASSERT_NE (gain, nullptr) << warnings.joinIntoString ("\n");
    EXPECT_EQ (gain->typeId(), gainId);
    EXPECT_NEAR (outputPeakOver (strip, 200), dry, 0.2f) << "at its default gain of 1";

    setGain (*gain, 0.5f);
    EXPECT_NEAR (outputPeakOver (strip, 200), dry + halfInDb, 0.3f);
    const auto state = gain->getState();

    // Saved, changed, and opened again: the gain is 0.5 again.
    const auto file = tempHome.home().getChildFile ("Gain.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (file));
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains (state)) << "the file holds the full state text";
    EXPECT_FALSE (text.contains ("#ps:"));

    setGain (*gain, 1.0f);
    EXPECT_NEAR (outputPeakOver (strip, 200), dry, 0.3f);

    // The slot loads its plug-in asynchronously: until then it may still hold the old one.
    ASSERT_TRUE (mixer->project().openSession (file));
    auto* reopened = waitForHostedEffect ([] (HostedPluginEffect& e) { return std::abs (gainValueOf (e) - 0.125f) < 1.0e-4f; });
    ASSERT_NE (reopened, nullptr) << warnings.joinIntoString ("\n");
    EXPECT_NEAR (gainValueOf (*reopened), 0.125f, 1.0e-4f);
    EXPECT_NEAR (outputPeakOver (audioStrip (2), 200), dry + halfInDb, 0.3f);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

//==============================================================================
/** The loudest of the strip's two outputs over `ms`, in dBFS, the interface timer stopped
    meanwhile (it reads and resets the meters). */
float stereoPeakOver (MainComponent& mixer, ChannelStrip& strip, int ms)
{
    mixer.stopTimer();
    auto& record = strip.engineChannel;
    record.outPeakL.exchange (0.0f);
    record.outPeakR.exchange (0.0f);
    float peak = 0.0f;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

    while (juce::Time::getMillisecondCounter() < end)
    {
        peak = std::max ({ peak, record.outPeakL.exchange (0.0f), record.outPeakR.exchange (0.0f) });
        juce::Thread::sleep (2);
    }

    mixer.startTimer (33);
    return juce::Decibels::gainToDecibels (peak, -100.0f);
}

TEST_F (PluginOnJack, TestSynthOnAnInstrumentStripPlaysANoteFromTheStripsMidiRouteHeardAtTheMaster)
{
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";
    ASSERT_TRUE (PluginHost::instance().isKnownId (synthId));

    // A new Instrument strip with the synth in its first slot, listening to one MIDI input
    // on every channel.
    auto* added = instrumentStripWithSynth();
    ASSERT_NE (added, nullptr) << warnings.joinIntoString ("\n");
    auto& strip = *added;
    auto* synth = dynamic_cast<HostedPluginEffect*> (strip.insertEffects[0].get());
    EXPECT_TRUE (synth->isInstrument());

    auto settings = captureStripSettings (strip);
    settings.midiPort = "Test Keys";
    settings.midiChannel = 0;
    applyStripSettings (strip, settings);

    ChannelStrip* master = nullptr;
    for (auto* s : mixer->strips)
        if (s->getType() == ChannelStrip::ChannelType::master && master == nullptr)
            master = s;
    ASSERT_NE (master, nullptr);

    // The routes are rebuilt on the interface timer; until a note comes nothing sounds.
    test::runMessageLoopFor (800);
    EXPECT_LT (stereoPeakOver (*mixer, *master, 200), -80.0f) << "silence before the note";

    // A4 at velocity 100: a sine of a quarter of 100/127, about -14 dBFS.
    mixer->midiRouter.deliver ("Test Keys", juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100)
                                                .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    const auto played = stereoPeakOver (*mixer, strip, 300);
    const auto heard = stereoPeakOver (*mixer, *master, 300);
    EXPECT_GT (played, -20.0f) << "the Instrument strip plays the note";
    EXPECT_GT (heard, -20.0f) << "the master hears it";

    mixer->midiRouter.deliver ("Test Keys", juce::MidiMessage::noteOff (1, 69)
                                                .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    test::runMessageLoopFor (300);
    EXPECT_LT (stereoPeakOver (*mixer, *master, 200), -80.0f) << "the note has ended";
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
}

TEST_F (PluginOnJack, AnInstrumentStripsMidiRouteCarriesEveryChannelOnAllAndOnlyItsOwnChannelOnThree)
{
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";
    ASSERT_TRUE (PluginHost::instance().isKnownId (synthId));

    auto* added = instrumentStripWithSynth();
    ASSERT_NE (added, nullptr) << warnings.joinIntoString ("\n");
    auto& strip = *added;

    // A note on one channel from the strip's input: whether the strip plays it.
    const auto plays = [&] (int channel)
    {
        const auto now = [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; };
        mixer->midiRouter.deliver ("Test Keys", juce::MidiMessage::noteOn (channel, 69, (juce::uint8) 100).withTimeStamp (now()));
        const auto played = stereoPeakOver (*mixer, strip, 250);
        mixer->midiRouter.deliver ("Test Keys", juce::MidiMessage::noteOff (channel, 69).withTimeStamp (now()));
        test::runMessageLoopFor (250);
        return played > -20.0f;
    };

    struct Row { int stored; const char* shown; std::vector<int> heard, unheard; };
    const Row rows[] = { { 0, "All", { 1, 3, 16 }, {} }, { 3, "3", { 3 }, { 1, 4, 16 } } };

    for (const auto& row : rows)
    {
        auto settings = captureStripSettings (strip);
        settings.midiPort = "Test Keys";
        settings.midiChannel = row.stored;
        applyStripSettings (strip, settings);
        EXPECT_EQ (strip.midiChannelBox.getText(), row.shown);
        test::runMessageLoopFor (300);   // the routes follow on the interface timer

        for (const int channel : row.heard)
            EXPECT_TRUE (plays (channel)) << row.shown << ": channel " << channel;
        for (const int channel : row.unheard)
            EXPECT_FALSE (plays (channel)) << row.shown << ": channel " << channel;
    }

    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
}

struct GoneRow
{
    const char* what;
    bool unknownId;   // else the id is known but its bundle was removed
};

class PluginGoneOnJack : public PluginOnJack, public ::testing::WithParamInterface<GoneRow>
{
};

TEST_P (PluginGoneOnJack, AProjectOpensWithOneWarningAndKeepsTheSlotForTheNextSave)
{
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    juce::String state;
    const auto first = projectWithGainAtHalf ("Gain.ondquen", nullptr, &state);
    ASSERT_NE (first, juce::File());

    // The plug-in goes: its bundle is removed (no instance is left to keep it loaded), or
    // the project names an id that nothing knows.
    mixer.reset();
    int id = gainId;
    if (GetParam().unknownId)
    {
        id = gainId == 0x7ffffff0 ? 0x7ffffff1 : 0x7ffffff0;
        ASSERT_FALSE (PluginHost::instance().isKnownId (id));
        first.replaceWithText (first.loadFileAsString().replace (juce::String (gainId), juce::String (id)));
    }
    else
    {
        ASSERT_TRUE (test::userVst3Folder().getChildFile ("Test Gain.vst3").deleteRecursively());
    }

    makeMixer();
    warnings.clear();
    alerts.clear();
    ASSERT_TRUE (mixer->project().openSession (first));
    test::runMessageLoopUntil ([&] { return ! warnings.isEmpty(); }, 5000);
    test::runMessageLoopFor (300);   // room for a second warning, which must not come

    ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (warnings[0].contains ("\"Test Gain\"")) << warnings[0];
    if (! GetParam().unknownId)
    {
        const auto where = test::userVst3Folder().getChildFile ("Test Gain.vst3").getFullPathName();
        EXPECT_TRUE (warnings[0].contains ("is gone. It was at " + where)) << warnings[0];
    }
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");

    auto& strip = audioStrip (2);
    EXPECT_EQ (strip.insertEffects[0], nullptr);
    EXPECT_EQ (strip.insertBoxes[0].getSelectedId(), id);

    // Saving again writes the entry, its name and its state as they were.
    const auto second = tempHome.home().getChildFile ("Again.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (second));
    {
        const ScopedPluginStateForm inlineStates (true);
        const auto settings = captureStripSettings (strip);
        EXPECT_EQ (settings.insertId[0], id);
        EXPECT_EQ (settings.insertPluginName[0], "Test Gain");
        EXPECT_EQ (settings.insertPluginState[0], state);
    }
    const auto text = second.loadFileAsString();
    EXPECT_TRUE (text.contains (state));
    EXPECT_TRUE (text.contains (juce::String (id)));
    EXPECT_TRUE (text.contains ("Test Gain"));
    EXPECT_EQ (warnings.size(), 1);
}

INSTANTIATE_TEST_SUITE_P (Table, PluginGoneOnJack, ::testing::Values (GoneRow { "bundle removed", false },
                                                                      GoneRow { "unknown id", true }));

//==============================================================================
/** Presses the menu item of this text in whichever open menu window shows it, the way a
    screen reader does (a submenu's item opens the submenu); false when none came. */
bool pressOpenMenuItem (const juce::String& text, int timeoutMs = 3000)
{
    juce::AccessibilityHandler* item = nullptr;
    test::runMessageLoopUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
                if ((item = test::findOpenMenuItem (*window, text)) != nullptr)
                    return true;
        return false;
    }, timeoutMs);
    return item != nullptr && item->getActions().invoke (juce::AccessibilityActionType::press);
}

TEST_F (PluginOnJack, AMissingPlugInsSlotSaysSoAndChoosingItAgainOnceItsFileIsBackLoadsItWithItsState)
{
    float dry = 0.0f;
    const auto file = projectWithGainAtHalf ("Gain.ondquen", &dry);
    ASSERT_NE (file, juce::File());

    // Its bundle goes, and the program starts with the project.
    mixer.reset();
    ASSERT_TRUE (test::userVst3Folder().getChildFile ("Test Gain.vst3").deleteRecursively());
    makeMixer();
    warnings.clear();
    ASSERT_TRUE (mixer->project().openSession (file));
    test::runMessageLoopUntil ([&] { return ! warnings.isEmpty(); }, 5000);
    ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");

    // The slot says its plug-in does not run, and the strip is dry.
    auto& strip = audioStrip (2);
    auto& box = strip.insertBoxes[0];
    EXPECT_EQ (strip.insertEffects[0], nullptr);
    EXPECT_EQ (box.getSelectedId(), gainId);
    EXPECT_EQ (box.getText(), "Test Gain (missing)");
    EXPECT_NEAR (outputPeakOver (strip, 200), dry, 0.3f);

    // The file is back; the user opens the slot's menu and chooses the ticked plug-in again.
    test::installTestBundles (test::userVst3Folder(), { "Test Gain" });
    box.showPopup();
    const bool picked = pressOpenMenuItem ("VST3 Plug-In") && pressOpenMenuItem ("Utility")
                        && pressOpenMenuItem ("Test Gain (missing)");
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (picked) << "the ticked plug-in, marked missing, in the slot's menu";
    auto* back = waitForHostedEffect ([] (HostedPluginEffect& e) { return std::abs (gainValueOf (e) - 0.125f) < 1.0e-4f; });
    ASSERT_NE (back, nullptr) << warnings.joinIntoString ("\n");
    EXPECT_EQ (box.getText(), "Test Gain");
    EXPECT_NEAR (outputPeakOver (strip, 200), dry + halfInDb, 0.3f);
    EXPECT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
}

TEST_F (PluginOnJack, AtAStartTheMissingPlugInsComeInOneBoxAndAScanThatBringsOneBackLoadsItsSlot)
{
    float dry = 0.0f;
    auto file = projectWithGainAtHalf ("Two.ondquen", &dry);
    ASSERT_NE (file, juce::File());
    auto& strip = audioStrip (2);
    {
        // A second slot holds a plug-in that no list knows.
        auto settings = captureStripSettings (strip);
        settings.insertId[1] = 0x7ffffff0;
        settings.insertPluginName[1] = "Gone Verb";
        applyStripSettings (strip, settings);
        test::runMessageLoopFor (300);
    }
    ASSERT_TRUE (mixer->project().buildSessionDocument (file));
    const auto description = PluginHost::instance().idMap().at (gainId);

    // Setup > Plug-Ins > Clear list, and the next start with the project: the boxes of
    // both slots come as one, over the main window.
    mixer.reset();
    PluginHost::instance().knownList().clear();
    PluginHost::instance().rebuildIds();
    test::runMessageLoopFor (100);
    setInsertAlertSink (nullptr);
    juce::StringArray boxes;
    juce::Component* over = nullptr;
    setInsertAlertBox ([&] (const juce::String& title, const juce::String& message, juce::Component* near)
    {
        boxes.add (title + ": " + message);
        over = near;
    });
    makeMixer();
    mixer->setVisible (false);   // as at a start, before the main window shows
    ASSERT_TRUE (mixer->project().openSession (file));
    test::runMessageLoopUntil ([&] { return audioStrip (2).failedPluginId[1] != 0; }, 5000);
    test::runMessageLoopFor (4 * insertWarningGatherMs);
    EXPECT_TRUE (boxes.isEmpty()) << "the box waits for the window it goes over";
    mixer->setVisible (true);
    test::runMessageLoopUntil ([&] { return ! boxes.isEmpty(); }, 5000);
    test::runMessageLoopFor (2 * insertWarningGatherMs);
    setInsertAlertBox (nullptr);
    ASSERT_EQ (boxes.size(), 1) << boxes.joinIntoString ("\n---\n");
    EXPECT_TRUE (boxes[0].contains ("\"Test Gain\"") && boxes[0].contains ("\"Gone Verb\"")) << boxes[0];
    ASSERT_NE (over, nullptr);
    EXPECT_EQ (over->getTopLevelComponent(), mixer.get());
    EXPECT_EQ (audioStrip (2).insertEffects[0], nullptr);
    EXPECT_EQ (audioStrip (2).insertBoxes[0].getText(), "Test Gain (missing)");
    EXPECT_EQ (audioStrip (2).insertBoxes[1].getText(), "Gone Verb (missing)");

    // A scan finds Test Gain again: its slot loads it with the state it kept.
    PluginHost::instance().knownList().addType (description);
    auto* back = waitForHostedEffect ([] (HostedPluginEffect& e) { return std::abs (gainValueOf (e) - 0.125f) < 1.0e-4f; });
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (audioStrip (2).insertBoxes[0].getText(), "Test Gain");
    EXPECT_EQ (audioStrip (2).insertBoxes[1].getText(), "Gone Verb (missing)");
    EXPECT_NEAR (outputPeakOver (audioStrip (2), 200), dry + halfInDb, 0.3f);
}

} // namespace
