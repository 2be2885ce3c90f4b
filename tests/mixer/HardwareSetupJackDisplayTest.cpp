/*
 * Runs the mixer program against a private JACK server and checks its hardware set-up window and
 * its choice of audio device at start. The fixture starts the program in a window of its own,
 * opens the set-up window through the Setup menu's item, and finds controls by searching the
 * component tree. The tests then act on the pages and compare the rows, the running device, the
 * alerts and the stored settings. Much of the program's reaction arrives through the message loop,
 * so a check usually follows a timed or conditional run of that loop. A test calls start or
 * startOn before it touches the mixer.
 */
#include "MixerTestRig.h"

#include "engine/PortNames.h"
#include "engine/RoutingIds.h"
#include "hardware/JackDevice.h"
#include "hardware/views/IoNamesTabs.h"
#include "hardware/views/MidiPanel.h"
#include "hardware/views/RowList.h"

#include "JackClients.h"
#include "JackProbe.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;

/** The first descendant of `root` of type T that `accept` takes, or null. */
template <typename T>
T* findIn (juce::Component& root, const std::function<bool (T&)>& accept = {})
{
    // The root itself is tested before its children, and an empty accept takes the first T met.
    // The cast comes first, so accept is called with components of type T only.
    if (auto* t = dynamic_cast<T*> (&root))
        if (! accept || accept (*t))
            return t;

    // Depth first: one child's whole subtree is searched before the next child, so a deep match
    // under an early child wins over a shallow one under a later child.
    for (auto* child : root.getChildren())
        if (auto* found = findIn<T> (*child, accept))
            return found;

    return nullptr;
}

// The text must match exactly, case included; the answer is null when no button under root carries
// it.
juce::TextButton* buttonOf (juce::Component& root, const juce::String& text)
{
    return findIn<juce::TextButton> (root, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}

//==============================================================================
/** The program on the private JACK server of scripts/test, in a window of its own. */
class HardwareSetupOnJack : public test::MixerTest
{
protected:
    void SetUp() override
    {
        if (! test::hasTestJackServer())
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        // This value is shared beyond one test, so it is emptied here and TearDown puts the
        // system's MIDI lists back. The assignment comes before any start, so the program comes up
        // with the emptied one.
        midiPanelPorts() = {};
    }

    void TearDown() override
    {
        // The program must go while the fixture is whole: its alert callback holds this and writes
        // to alerts, which is declared after mixer and so would be destroyed before it. TearDown
        // also runs after a skipped SetUp, when mixer is null and the reset does nothing.
        mixer.reset();
        midiPanelPorts() = systemMidiPortLists();
        MixerTest::TearDown();
    }

    /** The mixer on JACK only (or on the framework's own device types). */
    void start (bool jackOnly = true)
    {
        startOn (jackOnly ? std::function<void (juce::AudioDeviceManager&)> (addJack) : nullptr);
    }

    /** The mixer on the device types that `addTypes` gives (the framework's own when empty). */
    void startOn (std::function<void (juce::AudioDeviceManager&)> addTypes)
    {
        auto options = testOptions();
        options.addDeviceTypes = std::move (addTypes);
        // The new program is built before the assignment destroys a former one. A test that starts
        // twice therefore resets mixer first, or both programs would exist at once.
        mixer = std::make_unique<MainComponent> (options);
        // Replaces the alert box by a list of its message texts, which tests count and compare. It
        // is set once the constructor is done, so alerts holds only what is raised after that.
        mixer->showDeviceAlert = [this] (const juce::MessageBoxOptions& o) { alerts.add (o.getMessage()); };
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        test::runMessageLoopFor (50);
    }

    static void addJack (juce::AudioDeviceManager& manager)
    {
        manager.addAudioDeviceType (ondrel::makeJackDeviceType());
    }

    /** Opens the window through the Setup menu, as the user does. */
    HardwareSetupWindow& openFromSetupMenu()
    {
        // The id is looked up by the item's text, submenus included, so the test doesn't depend on
        // how items are numbered. An id of 0 means that no item was found, as JUCE menus give 0 to
        // no selectable item.
        const auto menu = mixer->buildSetupMenu (false);
        int id = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == "Hardware Setup")
                id = it.getItem().itemID;
        EXPECT_NE (id, 0);

        mixer->runSetupMenuChoice (id);
        // The mixer owns the window; the reference handed out is good only as long as the mixer
        // keeps that window, so not beyond mixer.reset().
        auto* window = mixer->hardwareSetupWindow.get();
        EXPECT_NE (window, nullptr);
        test::runMessageLoopFor (30);
        return *window;
    }

    // The first page is asked for anew at every call because the window can rebuild its pages. A
    // RowList reference kept across a rebuild would point at a destroyed page, which is why the
    // waiting conditions below call this again on each pass.
    static RowList& devicesOf (HardwareSetupWindow& window)
    {
        auto* list = findIn<RowList> (*window.tabs().getTabContentComponent (0));
        EXPECT_NE (list, nullptr);
        return *list;
    }

    /** A key as the window's peer receives it, with the focus inside the window. */
    bool press (HardwareSetupWindow& window, int code, juce::ModifierKeys mods)
    {
        // The answer tells whether the key was consumed; it is also false when the window has no
        // peer. JUCE hands a key to the focused component, so the focus must be inside this window
        // for its own handling to be tested.
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress (juce::KeyPress (code, mods, 0));
    }

    ChannelStrip& audioStrip (int index)
    {
        for (auto* s : mixer->strips)
            if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == index)
                return *s;

        // ADD_FAILURE marks the test as failed without leaving it, so some strip must still be
        // returned; the first one stands in.
        ADD_FAILURE() << "no Audio strip " << index;
        return *mixer->strips.getFirst();
    }

    std::unique_ptr<MainComponent> mixer;
    juce::StringArray alerts;
};

//==============================================================================
TEST_F (HardwareSetupOnJack, TheSetupMenuOpensTheFourPagesWithTheServersDeviceTickedAndConnected)
{
    start();
    ASSERT_NE (mixer->deviceManager.getCurrentAudioDevice(), nullptr);
    const auto device = mixer->deviceManager.getCurrentAudioDevice()->getName();

    auto& window = openFromSetupMenu();
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.tabs().getTabNames(), (juce::StringArray { "Hardware", "Settings", "Names", "MIDI" }));
    EXPECT_EQ (window.tabs().getCurrentTabIndex(), 0);

    auto& list = devicesOf (window);
    ASSERT_FALSE (list.rows.empty());
    EXPECT_EQ (list.rows[0].name, device);
    EXPECT_TRUE (list.rows[0].used);
    EXPECT_TRUE (list.rows[0].connected);
    EXPECT_EQ (list.clockMaster, device);

    const auto& setup = mixer->currentHardwareSetup;
    ASSERT_EQ (setup.devices.size(), 1u);
    // The expected text is built from the running set-up's own channel counts, so the test holds
    // whatever number of ports the server offers.
    EXPECT_EQ (devicesSummaryText (list.rows, list.clockMaster),
               "1 device:  " + juce::String (setup.devices[0].ins) + " inputs  /  " + juce::String (setup.devices[0].outs)
                   + " outputs");

    // Centred on the mixer.
    EXPECT_LE (std::abs (window.getScreenBounds().getCentreX() - mixer->getScreenBounds().getCentreX()), 2);
}

TEST_F (HardwareSetupOnJack, CtrlWHidesTheWindowAndOpeningItAgainShowsFreshPagesOnTheHardwareTab)
{
    start();
    auto& window = openFromSetupMenu();
    window.tabs().setCurrentTabIndex (3, true);
    // A mark on the page component itself: a page built anew is another object without the
    // property, so its absence later proves the rebuild.
    window.tabs().getTabContentComponent (0)->getProperties().set ("old", true);

    window.toFront (true);
    window.tabs().getTabbedButtonBar().getTabButton (3)->grabKeyboardFocus();
    if (! test::runMessageLoopUntil ([&window] { return window.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "the test display gives the window no keyboard focus";

    // Ctrl+Alt+W goes first and must be left unconsumed with the window still visible, which shows
    // that the shortcut needs Ctrl alone and not merely Ctrl among other modifiers.
    EXPECT_FALSE (press (window, 'W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (press (window, 'W', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (window.isVisible());

    const auto place = window.getScreenPosition();
    auto& again = openFromSetupMenu();
    // The same address shows that Ctrl+W only hid the window. It keeps its screen position, while
    // its pages are new and the tab goes from 3 back to 0.
    EXPECT_EQ (&again, &window);
    EXPECT_TRUE (again.isVisible());
    EXPECT_EQ (again.tabs().getCurrentTabIndex(), 0);
    EXPECT_FALSE (again.tabs().getTabContentComponent (0)->getProperties().contains ("old"));
    EXPECT_EQ (again.getScreenPosition(), place);
}

TEST_F (HardwareSetupOnJack, APairNamedOnTheNamesTabIsWhatAStripsInputPickerShows)
{
    start();
    auto& window = openFromSetupMenu();
    window.tabs().setCurrentTabIndex (2, true);
    auto* names = dynamic_cast<IoNamesTabs*> (window.tabs().getTabContentComponent (2));
    ASSERT_NE (names, nullptr);
    auto* inputs = names->table (0);
    ASSERT_NE (inputs, nullptr);
    // Gives the table time to lay out its rows; getCellComponent answers null for a row that has
    // no component yet, and the search below passes over such rows.
    test::runMessageLoopFor (50);

    NameCell* pair = nullptr;
    // Looks for the cell by what it names, kind and index, rather than by a fixed row, so other
    // rows in the table don't matter.
    for (int row = 0; row < inputs->getNumRows(); ++row)
        if (auto* cell = dynamic_cast<NameCell*> (inputs->getTable().getCellComponent (2, row)))
            if (cell->kind == IoNames::inputPair && cell->index == 1)
                pair = cell;
    ASSERT_NE (pair, nullptr);

    pair->insertTextAtCaret ("Mic");
    auto& strip = audioStrip (1);
    const int pairId = sourceIdForInputPair (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
    {
        // The item is looked up again on each pass, since the picker's list may change while the
        // name travels to it. A negative index means the pair isn't listed, and is ruled out
        // before the text is read.
        const int index = strip.inputBox.indexOfItemId (pairId);
        return index >= 0 && strip.inputBox.getItemText (index) == "Mic";
    }, 3000));

    // Naming the pair also names its channels: "Mic" on pair 1 gives "Mic L" for channel 1, while
    // the settings hold the pair's name under the key ip:1.
    EXPECT_EQ (userPortName (IoNames::inputChannel, 1), "Mic L");
    EXPECT_TRUE (storedSettings()->getValue ("ioNames").contains ("\"ip:1\""));
}

TEST_F (HardwareSetupOnJack, ApplyWithTheDeviceUnchangedChangesNothing)
{
    start();
    auto& window = openFromSetupMenu();
    const auto before = mixer->currentHardwareSetup;
    const auto undoSteps = mixer->undoHistory.size();
    const auto* device = mixer->deviceManager.getCurrentAudioDevice();

    auto* apply = buttonOf (*window.tabs().getTabContentComponent (0), "Apply");
    ASSERT_NE (apply, nullptr);
    // triggerClick only posts the click, so the message loop has to run before anything can be
    // checked. Without that run the "nothing changed" checks would pass before Apply had acted.
    apply->triggerClick();
    test::runMessageLoopFor (200);

    EXPECT_EQ (mixer->currentHardwareSetup, before);
    EXPECT_EQ (mixer->undoHistory.size(), undoSteps);
    // Comparing the pointer, not the name, shows that the device was not closed and replaced by an
    // equal one.
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDevice(), device);
    EXPECT_TRUE (alerts.isEmpty());
    EXPECT_FALSE (storedSettings()->containsKey ("hardwareSetup"));
    EXPECT_FALSE (mixer->documentDirty);
}

TEST_F (HardwareSetupOnJack, ADeviceOfTheStoredSetUpThatIsGoneIsListedNotConnectedAndLeftOutOfApply)
{
    // The missing card is both the first device and the clock master, so the start has to do
    // without the stored master as well; what runs is "system" alone.
    const auto stored = juce::String (R"({"devices":[{"name":"Gone Card","ins":4,"outs":4},{"name":"system","ins":2,"outs":2}],"master":"Gone Card"})");
    writeSettings ({ { "hardwareSetup", stored } });
    start();
    ASSERT_EQ (mixer->currentHardwareSetup.deviceNames().joinIntoString (","), "system");

    auto& window = openFromSetupMenu();
    // On a busy machine the device may open after the window: the page is then built again.
    test::runMessageLoopUntil ([&window] { return devicesOf (window).rows.size() >= 2; }, 5000);
    // Taken only after the wait, as a rebuild during it would have destroyed an earlier list. The
    // wait's own result isn't checked: the row count asserted next fails if it ran out.
    auto& list = devicesOf (window);
    ASSERT_GE (list.rows.size(), 2u);
    EXPECT_EQ (list.rows[0].name, "Gone Card");
    EXPECT_FALSE (list.rows[0].connected);
    EXPECT_TRUE (list.rows[0].used);
    EXPECT_EQ (list.rows[0].ins, 4);
    EXPECT_EQ (list.rows[1].name, "system");
    EXPECT_TRUE (list.rows[1].connected);
    // Two rows are ticked but the summary counts one device, as Gone Card isn't connected. The
    // text is cut at the colon to leave out the channel counts.
    EXPECT_EQ (devicesSummaryText (list.rows, list.clockMaster).upToFirstOccurrenceOf (":", false, false), "1 device");

    const auto undoSteps = mixer->undoHistory.size();
    buttonOf (*window.tabs().getTabContentComponent (0), "Apply")->triggerClick();
    test::runMessageLoopFor (200);

    // Only the device that is here was handed on, and that is what runs: nothing changed.
    EXPECT_EQ (mixer->currentHardwareSetup.deviceNames().joinIntoString (","), "system");
    EXPECT_EQ (mixer->undoHistory.size(), undoSteps);
    EXPECT_TRUE (alerts.isEmpty());
    // The stored text must be unchanged to the letter, so the absent card and its role as master
    // survive an Apply that leaves it out.
    EXPECT_EQ (storedSettings()->getValue ("hardwareSetup"), stored);
}

TEST_F (HardwareSetupOnJack, TwoTickedDevicesAreRefusedAndEverythingStaysAsItWas)
{
    // A second JACK client, running before the program starts, gives the device list another row
    // to tick.
    test::JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error();
    start();
    const auto before = mixer->currentHardwareSetup;
    const auto* device = mixer->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);

    auto& window = openFromSetupMenu();
    auto& list = devicesOf (window);
    // The row is found by the client's name, as its place in the list isn't fixed; -1 stays when
    // it is missing and stops the test at the assertion.
    int probeRow = -1;
    for (int i = 0; i < (int) list.rows.size(); ++i)
        if (list.rows[(size_t) i].name == probe.clientName())
            probeRow = i;
    ASSERT_GE (probeRow, 0);
    // The running device is already ticked, so this makes two, which Apply answers with a single
    // alert.
    list.toggleUse (probeRow);

    buttonOf (*window.tabs().getTabContentComponent (0), "Apply")->triggerClick();
    test::runMessageLoopFor (300);

    ASSERT_EQ (alerts.size(), 1);
    EXPECT_EQ (alerts[0], "Not available on this platform.");
    EXPECT_EQ (mixer->currentHardwareSetup, before);
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDevice(), device);
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.tabs().getCurrentTabIndex(), 0);
    EXPECT_TRUE (devicesOf (window).rows[(size_t) probeRow].used);   // not rebuilt: the rows as the user left them
}

TEST_F (HardwareSetupOnJack, NewHardwareRebuildsTheVisibleWindowOnTheTabItWasOn)
{
    test::JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error();
    start();
    auto& window = openFromSetupMenu();
    window.tabs().setCurrentTabIndex (2, true);
    window.tabs().getTabContentComponent (2)->getProperties().set ("old", true);

    HardwareSetup probeOnly;
    // No inputs and two outputs on the probe alone, which is also the master, so the new set-up
    // shares no device with the running one.
    probeOnly.devices = { { probe.clientName(), 0, 2 } };
    probeOnly.master = probe.clientName();
    mixer->applyHardwareSetup (probeOnly, true);
    ASSERT_EQ (mixer->currentHardwareSetup.deviceNames().joinIntoString (","), probe.clientName());

    ASSERT_TRUE (test::runMessageLoopUntil ([&window]
    {
        // The mark set on the Names page vanishes once that page has been replaced, which tells a
        // rebuild from a window left as it was.
        return ! window.tabs().getTabContentComponent (2)->getProperties().contains ("old");
    }, 2000));
    EXPECT_EQ (window.tabs().getCurrentTabIndex(), 2);

    // On a loaded machine the server can list the new client a little after the rebuild.
    test::runMessageLoopUntil ([&window, &probe]
    {
        // The size is tested before row 0 is read, since a freshly built list may still be empty.
        return devicesOf (window).rows.size() > 0 && devicesOf (window).rows[0].name == probe.clientName();
    }, 5000);
    ASSERT_FALSE (devicesOf (window).rows.empty());
    EXPECT_EQ (devicesOf (window).rows[0].name, probe.clientName());
    EXPECT_TRUE (devicesOf (window).rows[0].used);
}

//==============================================================================
TEST_F (HardwareSetupOnJack, TheFirstStartOpensJackUnderTheProgramsOwnClientNameEveryTime)
{
    start (false);
    auto* device = mixer->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (test::jackClientsOfPorts().contains ("Ondrel Quen")) << test::jackClientsOfPorts().joinIntoString (", ");

    // Started again, from the device state stored at quit: the same client name.
    mixer->saveAudioDeviceState();
    EXPECT_TRUE (storedSettings()->containsKey ("audioDeviceState"));
    mixer.reset();
    // The first program's ports must be gone from the server first. While its name is taken, JACK
    // gives a newcomer a different one, and the check below could also be met by the old client's
    // ports.
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return ! test::jackClientsOfPorts().contains ("Ondrel Quen"); }, 3000));
    start (false);
    ASSERT_NE (mixer->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDevice()->getTypeName(), "JACK");
    const auto clients = test::jackClientsOfPorts();
    EXPECT_TRUE (clients.contains ("Ondrel Quen")) << clients.joinIntoString (", ");
    // JUCEJack is the framework's own default client name; finding it would mean that the
    // framework's JACK type had been opened instead of the program's.
    EXPECT_FALSE (clients.contains ("JUCEJack")) << clients.joinIntoString (", ");
}

TEST_F (HardwareSetupOnJack, TheFirstStartPrefersJackToASoundCardListedBeforeItAndAStoredSetUpWins)
{
    // A machine with a sound card: a type with a device of its own, listed before JACK, as
    // the framework lists ALSA.
    const auto cardFirst = [] (juce::AudioDeviceManager& manager)
    {
        // A fake type carries the name ALSA and comes before JACK, so taking the first type with a
        // device would choose the card. Choosing JACK here therefore shows a preference and not
        // list order.
        manager.addAudioDeviceType (std::make_unique<test::FakeAudioIODeviceType> (test::FakeAudioIODevice::Setup {}, "ALSA"));
        addJack (manager);
    };

    startOn (cardFirst);
    ASSERT_NE (mixer->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDeviceType(), "JACK");
    mixer.reset();

    // A stored set-up on the card opens the card.
    writeSettings ({ { "audioDeviceState", "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"ALSA\" "
                                           "audioOutputDeviceName=\"Fake Device\" audioInputDeviceName=\"Fake Device\"/>" } });
    // Same types in the same order as before; only the stored state differs, so it alone accounts
    // for the change from JACK to ALSA.
    startOn (cardFirst);
    ASSERT_NE (mixer->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (mixer->deviceManager.getCurrentAudioDevice()->getName(), "Fake Device");
}

} // namespace
