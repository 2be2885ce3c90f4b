// The plug-in user interface of the running mixer on the test display, with the test
// plug-ins in ~/.vst3 of a temporary home: the manager's scan from Setup > Plug-Ins, an
// insert slot's menu, the effect window of a hosted plug-in and the search panel.
#include "MessageLoop.h"
#include "MenuWalk.h"
#include "MixerTestRig.h"
#include "TestBundles.h"
#include "TextFit.h"

#include "core/Translation.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/PluginSeam.h"
#include "platform/ChildProcesses.h"
#include "plugins/HostedPluginEffect.h"
#include "plugins/OutOfProcessScanner.h"
#include "plugins/PluginHost.h"
#include "plugins/views/ManagerWindow.h"
#include "plugins/views/PluginEditorHolder.h"
#include "plugins/views/PluginHostUi.h"
#include "plugins/views/PluginParameterEditor.h"
#include "plugins/views/SearchPanel.h"
#include "strip/InsertPluginHost.h"
#include "strip/StripCapture.h"
#include "ui/GlassPopup.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

// Drives the running mixer's plug-in interface through scans, slot menus, effect windows and the
// search panel, and checks the views against what the process-wide plug-in host records. Each test
// installs its bundles, calls makeMixer, and then fills the known list either by a real scan or
// through knowBundles, which gives the same result without a worker process. Strips are then
// changed by choosing an item in an insert box or by applying captured settings. Plug-ins, dialogs
// and windows arrive asynchronously, so a test runs the message loop until a condition holds or a
// timeout passes, and looks the object up again on each pass. The host and its lists outlive a
// test, so the fixture resets them before the next one.
juce::Component* topModal()
{
    // Index 0 is the frontmost modal component. With nothing modal the result is null, which the
    // callers pass on unchecked.
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

/** The button of this text inside the component, or null. */
juce::Button* buttonIn (juce::Component* c, const juce::String& text)
{
    // Callers hand in the result of topModal() or of a failed cast, so null has to read as "no
    // such button" here.
    if (c == nullptr)
        return nullptr;

    // Goes depth first and returns the first match: a child is tested itself before its own
    // children are searched. The text must match exactly, capitals included.
    for (auto* child : c->getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = buttonIn (child, text))
            return inner;
    }

    return nullptr;
}

/** The button of this text of the modal alert window, once one is up; null otherwise. */
juce::Button* waitForAlertButton (const juce::String& buttonText, int timeoutMs)
{
    juce::Button* found = nullptr;
    // The button is looked up afresh on each pass because one dialog can replace another. After a
    // timeout `found` holds the last look's result, which is null.
    test::runMessageLoopUntil ([&]
    {
        // The cast limits the search to alert windows. A modal component of another type becomes
        // null, and buttonIn turns that into "not found yet".
        found = buttonIn (dynamic_cast<juce::AlertWindow*> (topModal()), buttonText);
        return found != nullptr;
    }, timeoutMs);
    return found;
}

/** Names of the known plug-ins, sorted. */
juce::StringArray knownNames (juce::KnownPluginList& list)
{
    juce::StringArray names;
    for (const auto& type : list.getTypes())
        names.add (type.name);
    // Sorted, with capitals counting, so that a comparison does not depend on the order in which a
    // scan found the plug-ins.
    names.sort (false);
    return names;
}

/** How long a message posted now takes to run, in ms (at most `limitMs` waited). */
double postedMessageDelayMs (int limitMs = 2000)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The time is shared with the posted lambda rather than captured by reference: after a timeout
    // the message can still run when this function has returned. The value 0.0 means it has not
    // run.
    auto ranAt = std::make_shared<double> (0.0);
    juce::MessageManager::callAsync ([ranAt] { *ranAt = juce::Time::getMillisecondCounterHiRes(); });
    test::runMessageLoopUntil ([&] { return *ranAt > 0.0; }, limitMs);
    // A message that never ran counts as the whole limit. With the default that is 2000 ms, which
    // fails the callers' bound of 200 ms instead of looking fast.
    return *ranAt > 0.0 ? *ranAt - start : (double) limitMs;
}

// Builds a left-button event for calling a component's handlers directly. Both points are in the
// component's own coordinates: `p` is where the mouse is now, `down` where the button was pressed,
// so a press passes the same point twice.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, false);
}

// The mixer is null until makeMixer runs. A test may reset it and make it again to play a restart
// of the program; the process-wide host keeps its known list across that, so the same ids still
// apply.
class PluginUiDisplay : public test::MixerTest
{
protected:
    // A skip here ends SetUp before the seam and the sink are set, but GoogleTest still calls
    // TearDown, so everything there has to work on a fixture that was never filled.
    void SetUp() override
    {
        MixerTest::SetUp();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        // Effect windows reach a hosted plug-in's own editor through this seam, so it must be in
        // place before a test opens one.
        EffectUi::setPluginSeam (&insertPluginHost());

        // The process-wide host outlives a test's home: what an earlier test of this run
        // made known lives in a folder that is gone now.
        if (host().isLoaded())
        {
            host().knownList().clear();
            // KnownPluginList keeps failed files apart from its types and clear() leaves them
            // alone. Without this call a file that crashed in one test would still count as failed
            // in the next.
            host().knownList().clearBlacklistedFiles();
            // The id map is derived from the list, so it has to be rebuilt after the list was
            // changed by hand.
            host().rebuildIds();
        }

        // Collects the warnings that would otherwise come up as boxes. The lambda holds `this`, so
        // TearDown has to remove it before the fixture goes.
        setInsertAlertSink ([this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); });
    }

    // The order matters: the popup and the manager window go first, then the mixer with its strips
    // and effect windows, and only then the seam and the sink, so that whatever the mixer does
    // while closing still finds both.
    void TearDown() override
    {
        if (auto* popup = GlassPopup::lastLaunched())
            delete popup;
        // Null when the test never opened the manager, and deleting null does nothing.
        delete PluginHostUi::instance().managerWindowComponent();
        mixer.reset();
        EffectUi::setPluginSeam (nullptr);
        setInsertAlertSink (nullptr);
        MixerTest::TearDown();
    }

    static PluginHost& host() { return PluginHost::instance(); }

    /** The mixer on the display; the process-wide host scans with this build's program. */
    void makeMixer (int scanWaits = OutOfProcessScanner::defaultWaits)
    {
        // The mixer runs without an audio device, so these tests need a display but no sound
        // server.
        mixer = makeMixerWithoutDevice();
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);

        // The raw pointer is taken before the move, since the known list owns the scanner from
        // then on. A second makeMixer in the same test replaces the scanner, and `scanner` then
        // points to the new one.
        auto owned = std::make_unique<OutOfProcessScanner> (test::builtProgram(), scanWaits, &host().knownList());
        scanner = owned.get();
        host().knownList().setCustomScanner (std::move (owned));
    }

    /** What a finished scan found: every named bundle of ~/.vst3 in the known list. */
    void knowBundles (const juce::StringArray& names)
    {
        // Loading is what reads a saved list, so it is done before types are added by hand.
        host().ensureLoaded();
        juce::VST3PluginFormat format;
        for (const auto& name : names)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            // Reads the bundle in this process, not in the scanner's worker, so this helper only
            // suits plug-ins that neither crash nor hang when they are examined.
            format.findAllTypesForFile (found, test::userVst3Folder().getChildFile (name + ".vst3").getFullPathName());
            ASSERT_EQ (found.size(), 1) << name;
            host().knownList().addType (*found[0]);
        }
        // The list announces a change asynchronously. Rebuilding here makes the ids usable as soon
        // as the helper returns, so a test can call idOfName on its next line.
        host().rebuildIds();
    }

    int idOfName (const juce::String& name)
    {
        // Returns the first entry of that name, or 0 when no known plug-in has it.
        for (const auto& [id, d] : host().idMap())
            if (d.name == name)
                return id;
        return 0;
    }

    // Finds the strip by type and index in the current mixer. The reference is good only as long
    // as that mixer, so a test that makes a new one has to ask again.
    ChannelStrip& audioStrip (int index)
    {
        for (auto* s : mixer->strips)
            if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == index)
                return *s;
        // A reference has to be returned whatever happens, so a miss records a failure and hands
        // back the first strip: the test goes on but can no longer pass.
        ADD_FAILURE() << "no Audio strip " << index;
        return *mixer->strips.getFirst();
    }

    /** The hosted effect that arrives in Audio 1's first slot, or null after 10 s. */
    HostedPluginEffect* waitForHosted (const juce::String& name)
    {
        HostedPluginEffect* hosted = nullptr;
        // The name is compared because the slot can still hold the earlier plug-in while the new
        // one loads. Choosing a plug-in of the same name again cannot be told apart this way;
        // empty the slot first where that matters.
        test::runMessageLoopUntil ([&]
        {
            hosted = dynamic_cast<HostedPluginEffect*> (audioStrip (1).insertEffects[0].get());
            return hosted != nullptr && hosted->name() == name;
        }, 10000);
        // After a timeout `hosted` may still point to another plug-in, so the name is tested
        // again. The collected warnings go into the failure text because they tell why a load
        // failed.
        if (hosted == nullptr || hosted->name() != name)
        {
            ADD_FAILURE() << name << " did not arrive: " << warnings.joinIntoString ("\n");
            return nullptr;
        }
        return hosted;
    }

    /** Opens the manager through the Setup menu and starts a scan of VST3 plug-ins in the
        framework's folders, answering its folder dialog with "Scan". */
    ManagerContent* openManagerAndScan()
    {
        mixer->runSetupMenuChoice (2);
        auto* window = dynamic_cast<ManagerWindow*> (PluginHostUi::instance().managerWindowComponent());
        if (window == nullptr)
            return nullptr;

        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_TRUE (window->isVisible());
        auto* content = window->getContent();
        // Only starts the scan: the framework first asks for the folders in a dialog, which is
        // answered below.
        content->getPluginList().scanFor (*host().formatManager().getFormat (0));

        auto* scan = waitForAlertButton ("Scan", 5000);
        if (scan == nullptr)
            return nullptr;

        // triggerClick only posts the click. The loop then has to run until the folder dialog is
        // gone, because that dialog has a "Cancel" button too and a caller looking for the
        // progress dialog's button could find the wrong one.
        scan->triggerClick();

        // The folder dialog goes, and the progress dialog follows.
        test::runMessageLoopUntil ([] { return buttonIn (topModal(), "Scan") == nullptr; }, 5000);
        return content;
    }

    std::unique_ptr<MainComponent> mixer;
    // Not owned: the host's known list owns it. Null before makeMixer.
    OutOfProcessScanner* scanner = nullptr;
    // One "title: message" entry per warning, in the order they came. A test clears it to count
    // afresh from a later point.
    juce::StringArray warnings;
};

//==============================================================================
TEST_F (PluginUiDisplay, SetupPlugInsOpensTheManagerWhoseScanListsThePlugInsAndRecordsTheCrash)
{
    // Four of the five bundles can be examined and Test Crash cannot, which is where the counts of
    // this test come from: four names, one failed file, five rows.
    test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key", "Test Synth", "Test Arp", "Test Crash" });
    makeMixer (160);

    auto* content = openManagerAndScan();
    ASSERT_NE (content, nullptr);
    auto& list = host().knownList();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content->getPluginList().isScanning(); }, 120000));

    // The framework names the failed file in a closing message box.
    if (auto* ok = waitForAlertButton ("OK", 3000))
        ok->triggerClick();
    // The click on "OK" is only posted, so the loop runs for a moment to let the box close before
    // the results are read.
    test::runMessageLoopFor (100);

    EXPECT_EQ (knownNames (list), (juce::StringArray { "Test Arp", "Test Gain", "Test Key", "Test Synth" }));
    const auto crash = test::userVst3Folder().getChildFile ("Test Crash.vst3").getFullPathName();
    EXPECT_EQ (list.getBlacklistedFiles(), juce::StringArray (crash));
    // The manager's table shows failed files as well as known plug-ins: 4 + 1 = 5 rows.
    EXPECT_EQ (content->getWrapModel().getNumRows(), 5);
    EXPECT_TRUE (childProcessesOfThisProcess().isEmpty());

    // The mixer still answers. The MIDI-only arpeggiator is listed but offered nowhere.
    EXPECT_LT (postedMessageDelayMs(), 200.0);
    // The two effects are Test Gain and Test Key, the one instrument is Test Synth. The fourth
    // known plug-in, Test Arp, is in neither list.
    EXPECT_EQ (host().visibleEffectIds().size(), 2u);
    EXPECT_EQ (host().visibleInstrumentIds().size(), 1u);
    const int arp = idOfName ("Test Arp");
    // Has to be an assertion: with id 0 the checks below would hold for a plug-in that was never
    // found.
    ASSERT_NE (arp, 0);
    EXPECT_FALSE (host().isVisibleId (arp));
    for (const auto instruments : { false, true })
        for (const auto& entry : host().searchPanelEntries (instruments))
            EXPECT_NE (entry.id, arp);

    // A new start reads the same list.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return host().knownListFile().loadFileAsString().contains ("Test Crash"); }, 3000));
    // A second host that shares nothing in memory with the first, so what it knows comes from the
    // list's file. That file is written with a delay, hence the wait before this.
    PluginHost again { PluginHost::Options() };
    again.ensureLoaded();
    EXPECT_EQ (knownNames (again.knownList()), knownNames (list));
    EXPECT_EQ (again.knownList().getBlacklistedFiles(), list.getBlacklistedFiles());
    // A failed file gets no id, so four and not five.
    EXPECT_EQ (again.idMap().size(), 4u);
}

// The hanging plug-in keeps the scan open for as long as the test needs it. The checks run while
// the worker is stuck, and Cancel, not a timeout, ends the scan.
TEST_F (PluginUiDisplay, WhileAScanWaitsOnAHangingPlugInTheMixerAnswersAndCancelEndsItAtOnce)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Hang" });
    makeMixer();

    auto* content = openManagerAndScan();
    ASSERT_NE (content, nullptr);
    // The button goes away with its dialog when the scan ends. A safe pointer becomes null then,
    // where a plain one would dangle.
    juce::Component::SafePointer<juce::Button> cancel (waitForAlertButton ("Cancel", 5000));
    ASSERT_NE (cancel, nullptr);
    auto* progress = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (progress, nullptr);
    // The window's description is its title, ". " and its message: the program's text until
    // the framework's timer puts the file being scanned in its place, which under load can
    // come before this first look.
    const auto description = progress->getDescription();
    EXPECT_TRUE (description.endsWith (". Looking for VST3 plug-ins. A plug-in that crashes will be skipped next time.")
                 || description.contains ("Testing:"))
        << description;
    // The comparison minds capitals, so lower-case "au" inside a path or a word does not count.
    EXPECT_FALSE (description.contains ("AU")) << description;
    // The id is 0 until a worker process runs. It is copied so that the same process can be looked
    // for after Cancel.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return scanner->workerProcessId() != 0; }, 10000));
    const int worker = scanner->workerProcessId();
    test::runMessageLoopFor (500);   // the worker is in the hanging plug-in now

    // The message thread is free: posted messages run at once and a fader follows a drag.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_LT (postedMessageDelayMs(), 200.0) << i;
        test::runMessageLoopFor (100);
    }

    // The scan dialog is modal, so the drag is given to the fader's own handlers.
    auto& fader = audioStrip (1).fader;
    const auto before = fader.getValue();
    // The press has to land on the thumb, so its height is computed from the fader's present
    // value.
    const juce::Point<float> thumb ((float) fader.getWidth() / 2.0f, fader.getPositionOfValue (before));
    fader.mouseDown (mouseEventOn (fader, thumb, thumb));
    // Drags 40 pixels down: a thumb at y = 200 ends at y = 240. The check below asks only that the
    // value changed, so it does not depend on the fader's scale.
    fader.mouseDrag (mouseEventOn (fader, thumb.translated (0.0f, 40.0f), thumb));
    fader.mouseUp (mouseEventOn (fader, thumb.translated (0.0f, 40.0f), thumb));
    test::runMessageLoopFor (50);
    EXPECT_NE (fader.getValue(), before);
    // Shows that the drag took place during the hang: had the scan ended or the worker died
    // meanwhile, the checks above would prove nothing.
    EXPECT_TRUE (content->getPluginList().isScanning());
    EXPECT_TRUE (processExists (worker));

    // Cancel: the scan ends within a second, the worker is gone, nothing counts as failed.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    cancel->triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content->getPluginList().isScanning(); }, 5000));
    // The wait above allows 5 s but the limit is 1 s, so a cancel that takes 3 s fails here with
    // its measured time instead of as a bare timeout.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    EXPECT_FALSE (processExists (worker));
    EXPECT_TRUE (childProcessesOfThisProcess().isEmpty());
    // Gives late news from the ended worker time to arrive before the lists are checked to be
    // empty.
    test::runMessageLoopFor (200);
    EXPECT_TRUE (host().knownList().getBlacklistedFiles().isEmpty());
    EXPECT_TRUE (scanner->pendingFailedFiles().isEmpty());
    EXPECT_EQ (host().knownList().getNumTypes(), 0);
}

TEST_F (PluginUiDisplay, AnInsertSlotsMenuListsTheTestPlugInsAndChoosingTestGainLoadsIt)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key", "Test Synth", "Test Arp" });
    makeMixer();
    knowBundles ({ "Test Gain", "Test Key", "Test Synth", "Test Arp" });

    auto& strip = audioStrip (1);
    auto& box = strip.insertBoxes[0];
    box.showPopup();
    // dismissAllActiveMenus returns whether there was a menu to close. Polling it therefore waits
    // for the menu, proves that it opened and closes it, all in one.
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000))
        << "the slot's menu was open";
    test::runMessageLoopFor (100);

    const auto& root = *box.getRootMenu();
    EXPECT_NE (test::findItem (root, PluginHostUi::searchAllId), nullptr);
    const auto* vst3 = test::findSubMenu (root, "VST3 Plug-In");
    ASSERT_NE (vst3, nullptr);
    const int gainId = idOfName ("Test Gain");
    const int synthId = idOfName ("Test Synth");
    const auto* gain = test::findItem (*vst3, gainId);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->text, "Test Gain");
    EXPECT_NE (test::findItem (*vst3, idOfName ("Test Key")), nullptr);
    EXPECT_EQ (test::findItem (root, synthId), nullptr) << "an instrument is not offered in an effect slot";
    EXPECT_EQ (test::findItem (root, idOfName ("Test Arp")), nullptr) << "a MIDI-only plug-in is no insert";
    EXPECT_NE (test::findSubMenu (root, "Sort plug-ins"), nullptr);

    // Does what opening the list does, which fills the slot's menu, so the id is there to be
    // chosen without a popup on the screen.
    strip.onInsertListOpening (0);
    box.setSelectedId (gainId, juce::sendNotificationSync);
    auto* hosted = waitForHosted ("Test Gain");
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (hosted->typeId(), gainId);
    // The most recently chosen plug-in comes first. Its key is "p:" and the identifier string
    // rather than the numeric id.
    EXPECT_EQ (host().recentKeys()[0], "p:" + host().idMap().at (gainId).createIdentifierString());
}

TEST_F (PluginUiDisplay, AMonoDynamicsPlugInIsUnderDynamicsAndItsWindowOffersKeySourcesOrSaysItCannotBeKeyed)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Mono Key" });
    makeMixer();
    knowBundles ({ "Test Mono Key" });
    const int id = idOfName ("Test Mono Key");
    auto& strip = audioStrip (1);
    auto& box = strip.insertBoxes[0];

    // Its category text is "Fx|Dynamics|Mono": the slot's menu files it under Dynamics.
    strip.onInsertListOpening (0);
    const auto* vst3 = test::findSubMenu (*box.getRootMenu(), "VST3 Plug-In");
    ASSERT_NE (vst3, nullptr);
    const auto* dynamics = test::findSubMenu (*vst3, "Dynamics");
    ASSERT_NE (dynamics, nullptr);
    EXPECT_NE (test::findItem (*dynamics, id), nullptr);
    // It is the only known plug-in, so a Utility submenu would mean that it was filed there as
    // well or instead.
    EXPECT_EQ (test::findSubMenu (*vst3, "Utility"), nullptr);

    // The plug-in is loaded twice, first with the one-channel side-chain. The variable is set only
    // around the load and removed before the assertion, so a failing row does not pass it on to
    // later tests.
    for (const bool quad : { false, true })
    {
        const auto what = quad ? "a four-channel side-chain" : "a one-channel side-chain";

        if (quad)
            ::setenv ("ONDREL_TEST_MONO_KEY_QUAD", "1", 1);

        strip.onInsertListOpening (0);
        box.setSelectedId (id, juce::sendNotificationSync);
        auto* hosted = waitForHosted ("Test Mono Key");
        ::unsetenv ("ONDREL_TEST_MONO_KEY_QUAD");
        ASSERT_NE (hosted, nullptr) << what;
        // One channel can be fed with a key. For the four-channel side-chain the count is 0,
        // meaning no key input, and the window's texts below follow from that.
        EXPECT_EQ (hosted->keyChannels(), quad ? 0 : 1) << what;

        ASSERT_TRUE (box.onBodyClick()) << what;
        ASSERT_NE (strip.insertEditors[0], nullptr) << what;
        auto* frame = strip.insertEditors[0]->getFrame();
        ASSERT_NE (frame, nullptr) << what;
        EXPECT_TRUE (frame->sidechainLabel.isVisible()) << what;
        // The side-chain label shows in both cases. Beside it stands either the box of key sources
        // or the note that there is no key input, never both.
        EXPECT_EQ (frame->getKeySourceBox() != nullptr, ! quad) << what;
        EXPECT_EQ (frame->getNoKeyLabel().isVisible(), quad) << what;
        if (quad)
        {
            EXPECT_EQ (frame->getNoKeyLabel().getText(), "No key input: this plug-in's side-chain takes no layout that can be fed");
        }

        strip.insertEditors[0]->closeButtonPressed();
        test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000);
        strip.onInsertListOpening (0);
        // Both rows use the same plug-in and waitForHosted looks only at the name. Unless the slot
        // is emptied first, the second row could take the first row's instance for the new one.
        box.setSelectedId (ChannelStrip::emptySlotId, juce::sendNotificationSync);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip.insertEffects[0] == nullptr; }, 3000)) << what;
    }
}

TEST_F (PluginUiDisplay, TheSlotsBodyOpensThePlugInsOwnEditorAndAPlugInWithoutOneGetsTheGenericEditor)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key" });
    makeMixer();
    knowBundles ({ "Test Gain", "Test Key" });

    struct EditorRow { const char* plugin; bool generic; };
    for (const auto& row : { EditorRow { "Test Gain", false }, EditorRow { "Test Key", true } })
    {
        auto& strip = audioStrip (1);
        strip.onInsertListOpening (0);
        strip.insertBoxes[0].setSelectedId (idOfName (row.plugin), juce::sendNotificationSync);
        ASSERT_NE (waitForHosted (row.plugin), nullptr) << row.plugin;
        test::runMessageLoopFor (100);
        // Choosing a plug-in opens its window by itself. That one is closed here so that the
        // window checked below is the one the click on the slot's body opened.
        if (auto& open = strip.insertEditors[0])
            open->closeButtonPressed();
        test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000);

        ASSERT_TRUE (strip.insertBoxes[0].onBodyClick != nullptr);
        EXPECT_TRUE (strip.insertBoxes[0].onBodyClick());
        ASSERT_NE (strip.insertEditors[0], nullptr) << row.plugin;
        auto& window = *strip.insertEditors[0];
        EXPECT_TRUE (window.isOnDesktop());

        // The holder sits in the effect window's frame, below its header.
        auto* frame = window.getFrame();
        ASSERT_NE (frame, nullptr) << row.plugin;
        // The frame holds a PluginEditorHolder in both cases. What differs is the editor inside
        // it, the plug-in's own or the generic one.
        auto* holder = dynamic_cast<PluginEditorHolder*> (frame->getEditor());
        ASSERT_NE (holder, nullptr) << row.plugin;
        EXPECT_EQ (holder->isGenericEditor(), row.generic) << row.plugin;

        if (! row.generic)
        {
            // The plug-in's own editor gets its size some time after the window opens, so the size
            // is waited for, not read at once.
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return holder->getWidth() == 400 && holder->getHeight() == 300; }, 5000))
                << holder->getWidth() << "x" << holder->getHeight();
            // The editor fills its holder from the top left corner, without an offset.
            EXPECT_EQ (holder->getEditor().getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        }

        window.closeButtonPressed();
        test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000);
    }
}

TEST_F (PluginUiDisplay, APlugInWithoutAnEditorShowsItsControlsAndReadingsAndNothingItHides)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Params" });
    makeMixer();
    knowBundles ({ "Test Params" });

    // Chosen in the slot, it opens its window at once.
    auto& strip = audioStrip (1);
    strip.onInsertListOpening (0);
    strip.insertBoxes[0].setSelectedId (idOfName ("Test Params"), juce::sendNotificationSync);
    auto* hosted = waitForHosted ("Test Params");
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip.insertEditors[0] != nullptr; }, 3000));
    auto* frame = strip.insertEditors[0]->getFrame();
    ASSERT_NE (frame, nullptr);
    auto* holder = dynamic_cast<PluginEditorHolder*> (frame->getEditor());
    ASSERT_NE (holder, nullptr);
    ASSERT_TRUE (holder->isGenericEditor());
    auto* editor = dynamic_cast<PluginParameterEditor*> (&holder->getEditor());
    ASSERT_NE (editor, nullptr);

    // Shown: the two controls, then the reading; the MIDI mapping and the program are not.
    const auto& parameters = hosted->plugin().getParameters();
    // The editor hands out parameter indices. They are turned into names here, in the order the
    // editor gives, so the comparison checks the order too.
    juce::StringArray controls, readings;
    for (const int i : editor->controlIndices())
        controls.add (parameters[i]->getName (64));
    for (const int i : editor->outputIndices())
        readings.add (parameters[i]->getName (64));
    EXPECT_EQ (controls, (juce::StringArray { "Level", "Mode" }));
    EXPECT_EQ (readings, juce::StringArray ("Peak"));
    // Two controls and one reading make three rows, with a margin above and below. A hidden
    // parameter that still took up a row would fail here.
    EXPECT_EQ (editor->getHeight(), 3 * PluginParameterEditor::rowHeight + 2 * PluginParameterEditor::margin);

    for (const int i : editor->controlIndices())
    {
        auto* row = editor->rowOf (i);
        ASSERT_NE (row, nullptr);
        EXPECT_TRUE (row->isShowing()) << parameters[i]->getName (64);
    }
    EXPECT_TRUE (editor->rowOf (editor->outputIndices()[0])->isShowing());
    EXPECT_EQ (editor->shownValue (editor->outputIndices()[0]), "0.00");

    strip.insertEditors[0]->closeButtonPressed();
    test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000);
}

TEST_F (PluginUiDisplay, ClearingTheListLoadsNothingAndPopsNoBoxAndEachSlotSaysWhetherItsPlugInRuns)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key" });
    makeMixer();
    knowBundles ({ "Test Gain", "Test Key" });
    const int gainId = idOfName ("Test Gain"), keyId = idOfName ("Test Key");
    // Has to come before the settings are applied: the slot decides on loading when it receives
    // its plug-in's id.
    host().keepOff (host().idMap().at (gainId).createIdentifierString());

    // Audio 1 holds the kept-off Test Gain, Audio 2 a plug-in no list knows, Audio 3 a
    // loaded Test Key.
    struct SlotRow { int strip; int id; const char* name; };
    const SlotRow rows[] = { { 1, gainId, "Test Gain" }, { 2, 0x4abcdef0, "Gone Verb" }, { 3, keyId, "Test Key" } };
    for (const auto& row : rows)
    {
        auto& strip = audioStrip (row.strip);
        auto settings = captureStripSettings (strip);
        settings.insertId[0] = row.id;
        settings.insertPluginName[0] = row.name;
        settings.insertPluginState[0] = {};
        applyStripSettings (strip, settings);
    }
    // Only Audio 3 will ever hold an effect, so it is the one to wait for. The extra 300 ms leave
    // room for a warning too many.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return audioStrip (3).insertEffects[0] != nullptr; }, 5000));
    test::runMessageLoopFor (300);
    ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");   // the unknown one, once
    warnings.clear();
    // A kept-off plug-in raises no warning, which is why only one was counted. Its slot shows as
    // bypassed instead.
    EXPECT_TRUE (audioStrip (1).bypassButtons[0].getToggleState());

    // Setup > Plug-Ins > Options... > Clear list.
    host().knownList().clear();
    // The list tells of its change later, and the checks that follow are about things that must
    // not happen, so the loop runs a full second first.
    test::runMessageLoopFor (1000);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_EQ (audioStrip (1).insertEffects[0], nullptr) << "the kept-off plug-in is not loaded";
    EXPECT_TRUE (audioStrip (1).bypassButtons[0].getToggleState());
    EXPECT_NE (audioStrip (3).insertEffects[0], nullptr) << "a loaded plug-in keeps playing";

    // The label follows the slot's effect, not the list: the one that plays is named as
    // it is, the kept-off one (its file still there) says it is off, the unknown one that
    // it is missing.
    for (const auto& row : rows)
    {
        auto& box = audioStrip (row.strip).insertBoxes[0];
        const bool runs = audioStrip (row.strip).insertEffects[0] != nullptr;
        // Gives "Test Gain (off)", "Gone Verb (missing)" and plain "Test Key".
        const auto mark = runs ? juce::String() : row.id == gainId ? juce::String (" (off)") : juce::String (" (missing)");
        EXPECT_EQ (box.getSelectedId(), row.id) << row.name;
        EXPECT_EQ (box.getText(), juce::String (row.name) + mark) << row.name;
    }
}

TEST_F (PluginUiDisplay, OpeningAnEditorIsNoUnsavedChangeAndNoSlotLosesItsRememberedSizeAfterARestart)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Gain" });
    makeMixer();
    knowBundles ({ "Test Gain" });
    const int gainId = idOfName ("Test Gain");

    // Test Gain in the first two slots of Audio 1, each editor with a size of its own.
    {
        auto& strip = audioStrip (1);
        auto settings = captureStripSettings (strip);
        // The same plug-in sits in both slots, so only the differing sizes, 520 and 540 wide, can
        // show that one slot's size was kept or lost.
        settings.insertId[0] = settings.insertId[1] = gainId;
        applyStripSettings (strip, settings);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip.insertEffects[1] != nullptr; }, 5000));
        strip.editorSizes[0] = { 520, 380 };
        strip.editorSizes[1] = { 540, 400 };
    }
    const auto file = tempHome.home().getChildFile ("Sizes.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (file));

    // The next start opens it; the plug-ins arrive after the sizes were read.
    mixer.reset();
    makeMixer();
    ASSERT_TRUE (mixer->project().openSession (file));
    auto& strip = audioStrip (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip.insertEffects[0] != nullptr && strip.insertEffects[1] != nullptr; },
                                            5000));
    test::runMessageLoopFor (1500);   // the document settles on what it opened
    // A precondition: if opening the project already left it changed, the check at the end could
    // not tell what opening the editor did.
    ASSERT_FALSE (mixer->documentDirty);
    EXPECT_EQ (strip.editorSizes[0].width, 520);
    EXPECT_EQ (strip.editorSizes[1].width, 540);

    // The first slot's editor opened from the slot; the plug-in sizes its editor anew, as
    // plug-ins do once they are shown, and the window remembers that size; then closed.
    // The user's press on the slot ends the document's settling after the opening, so a
    // change from now on would count.
    mixer->undoResetTime = -1;
    ASSERT_TRUE (strip.insertBoxes[0].onBodyClick());
    ASSERT_NE (strip.insertEditors[0], nullptr);
    test::runMessageLoopFor (300);
    auto* hosted = dynamic_cast<HostedPluginEffect*> (strip.insertEffects[0].get());
    ASSERT_NE (hosted, nullptr);
    auto* editorSize = test::findParameter (hosted->plugin(), "Editor Size");
    ASSERT_NE (editorSize, nullptr);
    editorSize->setValueNotifyingHost (1.0f / 3.0f);   // "600x300"
    // Waits for the remembered width to leave the loaded 520, which shows that the new size
    // reached the strip and not just the window.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return strip.editorSizes[0].width != 520; }, 5000))
        << "the window remembers the editor's new size";
    test::runMessageLoopFor (300);
    strip.insertEditors[0]->closeButtonPressed();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000));
    // As long as the wait after opening the project, so that a change would have been noticed by
    // now if there were one.
    test::runMessageLoopFor (1500);

    EXPECT_FALSE (mixer->documentDirty) << "remembering a size is no change the user made";
    // Only the first slot's editor was opened and resized, so the second slot must still have the
    // values read from the project.
    EXPECT_EQ (strip.editorSizes[1].width, 540);
    EXPECT_EQ (strip.editorSizes[1].height, 400);
    const auto again = tempHome.home().getChildFile ("Again.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (again));
    EXPECT_TRUE (again.loadFileAsString().contains ("540")) << "the second slot's size is saved";
}

/** Every control of the frame's header is shown whole: as wide as its text, inside the
    frame, over no other control of its row. */
void expectHeaderWhole (BypassFrame& frame, const juce::String& what)
{
    std::vector<juce::Component*> row { &frame.undoButton, &frame.redoButton, &frame.copyButton, &frame.pasteButton,
                                        &frame.bypassButton, &frame.onTopButton, &frame.resetWindowButton };
    // The side-chain controls exist only for a plug-in with a key input, so they join the row only
    // then. Their width is checked apart because the text sits in the combo box inside the key
    // box.
    if (auto* keyBox = frame.getKeySourceBox())
    {
        row.push_back (&frame.sidechainLabel);
        row.push_back (keyBox);
        EXPECT_GE (keyBox->getWidth(), 160) << what;
        EXPECT_GE (keyBox->getComboBox().getWidth(), test::textWidthNeeded (keyBox->getComboBox())) << what;
    }
    const std::vector<juce::Component*> presets { &frame.prevPresetButton, &frame.presetButton, &frame.nextPresetButton,
                                                  &frame.savePresetButton };

    // Overlaps are looked for within one row, never between the two.
    const std::vector<juce::Component*>* lists[] { &row, &presets };
    for (const auto* controls : lists)
        for (size_t i = 0; i < controls->size(); ++i)
        {
            auto& control = *(*controls)[i];
            const auto name = what + ": " + control.getTitle();
            EXPECT_TRUE (control.isShowing()) << name;
            EXPECT_GE (control.getWidth(), test::textWidthNeeded (control)) << name;
            EXPECT_TRUE (frame.getLocalBounds().contains (control.getBounds())) << name;
            // Comparing only with earlier controls tests each pair once: the four preset controls
            // give 0 + 1 + 2 + 3 = 6 comparisons.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE (control.getBounds().intersects ((*controls)[j]->getBounds())) << name;
        }
}

TEST_F (PluginUiDisplay, ANarrowPlugInsWindowShowsItsWholeHeaderWithTheEditorCentredBelowInEitherLanguage)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key" });
    makeMixer();
    knowBundles ({ "Test Gain", "Test Key" });
    auto& strip = audioStrip (1);

    struct NarrowRow { const char* plugin; int language; };
    for (const auto& row : { NarrowRow { "Test Gain", 0 }, NarrowRow { "Test Gain", 1 }, NarrowRow { "Test Key", 0 },
                             NarrowRow { "Test Key", 1 } })
    {
        const auto what = juce::String (row.plugin) + (row.language == 1 ? ", Indonesian" : "");
        strip.onInsertListOpening (0);
        strip.insertBoxes[0].setSelectedId (idOfName (row.plugin), juce::sendNotificationSync);
        auto* hosted = waitForHosted (row.plugin);
        ASSERT_NE (hosted, nullptr) << what;
        test::runMessageLoopFor (100);
        if (auto& open = strip.insertEditors[0])
            open->closeButtonPressed();
        test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000);

        const bool narrow = juce::String (row.plugin) == "Test Gain";
        if (narrow)
        {
            // Its own editor at 160 x 300, the last of its sizes.
            auto* size = test::findParameter (hosted->plugin(), "Editor Size");
            ASSERT_NE (size, nullptr);
            // Set while the window is closed, so that the editor opens narrow instead of shrinking
            // in a window already laid out.
            size->setValueNotifyingHost (1.0f);
        }

        // Changed only while no effect window is open, so the header is built with the texts of
        // this row's language.
        uiLanguage = row.language;
        ASSERT_TRUE (strip.insertBoxes[0].onBodyClick());
        ASSERT_NE (strip.insertEditors[0], nullptr) << what;
        auto& window = *strip.insertEditors[0];
        auto* frame = window.getFrame();
        ASSERT_NE (frame, nullptr) << what;
        auto* holder = frame->getEditor();
        ASSERT_NE (holder, nullptr) << what;

        if (narrow)
        {
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return holder->getWidth() == 160 && holder->getHeight() == 300; }, 5000))
                << what << ": " << holder->getWidth() << "x" << holder->getHeight();
            test::runMessageLoopFor (100);
            EXPECT_GT (frame->minimumWidth(), 160) << what;
            // The editor is narrower than the header needs, so the header decides the width of the
            // frame.
            EXPECT_EQ (frame->getWidth(), frame->minimumWidth()) << what;
            // Centred under the header, whose height puts the editor at y = 66. In a frame 700
            // wide it would start at x = (700 - 160) / 2 = 270.
            EXPECT_EQ (holder->getBounds(), juce::Rectangle<int> ((frame->getWidth() - 160) / 2, 66, 160, 300)) << what;
        }
        else
        {
            test::runMessageLoopFor (300);
            // expectHeaderWhole passes over the side-chain controls when there is no key box, so
            // its presence is asserted here to make sure they are measured.
            ASSERT_NE (frame->getKeySourceBox(), nullptr) << what;
            EXPECT_GE (frame->getWidth(), frame->minimumWidth()) << what;
        }

        // The window holds the whole frame, and the frame its whole header.
        EXPECT_TRUE (window.getScreenBounds().contains (frame->getScreenBounds()))
            << what << ": " << window.getScreenBounds().toString() << " " << frame->getScreenBounds().toString();
        EXPECT_GE (window.getWidth(), frame->minimumWidth()) << what;
        expectHeaderWhole (*frame, what);

        window.closeButtonPressed();
        test::runMessageLoopUntil ([&] { return strip.insertEditors[0] == nullptr; }, 3000);
        // Put back so that the next row chooses its plug-in and closes the first window under
        // language 0.
        uiLanguage = 0;
    }
}

TEST_F (PluginUiDisplay, TheSearchItemOpensThePanelAtTheSlotAndTypingGainAndReturnInsertsTestGain)
{
    test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key" });
    makeMixer();
    knowBundles ({ "Test Gain", "Test Key" });

    auto& strip = audioStrip (1);
    auto& box = strip.insertBoxes[0];
    strip.onInsertListOpening (0);
    box.setSelectedId (PluginHostUi::searchAllId, juce::sendNotificationSync);

    auto* popup = GlassPopup::lastLaunched();
    ASSERT_NE (popup, nullptr);
    auto* panel = dynamic_cast<SearchPanel*> (popup->getContent());
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (popup->isOnDesktop());
    const auto slot = box.getScreenBounds();
    const auto at = popup->getScreenBounds();
    // The panel opens 2 pixels below the slot or, failing that, 2 pixels above it. For a slot from
    // y = 100 to 120 its top is at 122 or its bottom at 98.
    EXPECT_TRUE (at.getY() == slot.getBottom() + 2 || at.getBottom() == slot.getY() - 2) << at.toString() << " " << slot.toString();
    EXPECT_EQ (panel->getScope(), 0);
    // The search item is a command and no plug-in, so the box must go back to the empty slot and
    // not keep the item's id.
    EXPECT_EQ (box.getSelectedId(), ChannelStrip::emptySlotId);

    // Typed into the focused search field as the keyboard does.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return panel->getSearchField().hasKeyboardFocus (false); }, 3000));
    test::runMessageLoopFor (300);   // the window system's own focus news come late: the field keeps the focus
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return panel->getSearchField().hasKeyboardFocus (false); }, 1000));
    auto* peer = popup->getPeer();
    ASSERT_NE (peer, nullptr);
    // Given to the popup's window peer, the keys take the same way through the focus as real ones.
    // A key that never reached the field would show in the text check below.
    for (auto c : juce::String ("gain"))
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    test::runMessageLoopFor (100);
    EXPECT_EQ (panel->getSearchField().getText(), "gain");
    // An assertion, because entryOfRow is dereferenced next and needs a first row.
    ASSERT_GE (panel->getShownRows().size(), 1);
    EXPECT_EQ (panel->entryOfRow (0)->name, "Test Gain");

    // Return closes the popup and deletes it, which makes this pointer null. After that key
    // neither `popup`, `panel` nor `peer` may be used.
    juce::Component::SafePointer<GlassPopup> watched (popup);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    auto* hosted = waitForHosted ("Test Gain");
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (watched, nullptr) << "the popup closed";
    EXPECT_EQ (box.getSelectedId(), idOfName ("Test Gain"));
}

} // namespace
