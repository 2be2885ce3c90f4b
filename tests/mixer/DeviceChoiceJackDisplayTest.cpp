// The user's choice of device on JACK, through the program's own roads: the audio device
// dialog of the Setup menu and an Output Router's editor opened from its insert slot. The
// device chosen is what plays, and with the server stopped neither road holds the window.
#include "OwnJackServerTest.h"

#include "effectui/EffectWindow.h"
#include "effectui/graphs/CableOutEditor.h"
#include "hardware/AudioDeviceScan.h"
#include "hardware/CableOutSink.h"
#include "strip/StripCapture.h"

#include "MessageLoop.h"
#include "PeerClicks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
using namespace ondrel;
using test::JackProbe;

/** How long a call held the message thread, in ms. */
template <typename Work>
juce::uint32 heldForMs (Work&& work)
{
    const auto start = juce::Time::getMillisecondCounter();
    work();
    return juce::Time::getMillisecondCounter() - start;
}

/** The chooser of `component` (or below it) that offers an item of this text, and the
    item's id. */
std::pair<juce::ComboBox*, int> chooserOffering (juce::Component& component, const juce::String& text)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == text)
                return { box, box->getItemId (i) };

    for (auto* child : component.getChildren())
        if (const auto found = chooserOffering (*child, text); found.first != nullptr)
            return found;

    return { nullptr, 0 };
}

class DeviceChoiceOnJack : public test::OwnJackServerTest
{
protected:
    void leaveTheServer() override
    {
        closeDialog();
        oldOutputs.reset();
        newOutputs.reset();
        routerDestination.reset();
    }

    /** The program in a window large enough to show its strips' slots, its saved output
        device the client `output`. */
    void openMixerWithOutput (const juce::String& output)
    {
        writeSettings ({ { "audioDeviceState", "<?xml version=\"1.0\"?><DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\""
                                                   + output + "\" audioInputDeviceName=\"system\"/>" } });
        test::parkPointer();
        mixer = std::make_unique<MainComponent> (test::jackOnlyMixerOptions());
        mixer->showDeviceAlert = [] (const juce::MessageBoxOptions&) {};
        mixer->showAlert = [] (const juce::MessageBoxOptions&, std::function<void (int)>, bool) {};
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->isShowing(); }, 3000));
    }

    /** The audio device dialog, opened from the Setup menu. */
    juce::CallOutBox* openDialog()
    {
        mixer->runSetupMenuChoice (3);
        test::runMessageLoopUntil ([this]
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                    dialog = box;
            return dialog != nullptr;
        }, 3000);
        return dialog.getComponent();
    }

    /** The framework's message box on the desktop, or null. */
    static juce::AlertWindow* alertBox()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                return box;

        return nullptr;
    }

    void closeDialog()
    {
        while (auto* box = alertBox())
        {
            box->exitModalState (0);
            test::runMessageLoopFor (50);
        }

        if (dialog != nullptr)
            dialog->dismiss();
        test::runMessageLoopFor (300);
    }

    /** Opens slot k of the strip with a click on its body; the editor in its window. */
    juce::Component* openThroughSlot (ChannelStrip& strip, int k)
    {
        auto& box = strip.insertBoxes[(size_t) k];
        EXPECT_TRUE (box.isShowing()) << "slot " << k;
        test::clickThroughPeer (box, { box.getWidth() / 3, box.getHeight() / 2 });
        test::runMessageLoopUntil ([&strip, k] { return strip.insertEditors[(size_t) k] != nullptr; }, 3000);
        auto* window = strip.insertEditors[(size_t) k].get();
        return window != nullptr && window->getFrame() != nullptr ? window->getFrame()->getEditor() : nullptr;
    }

    static bool loud (const JackProbe& probe) { return probe.peakDb (0) > -20.0f && probe.peakDb (1) > -20.0f; }

    static std::string levels (const JackProbe& probe)
    {
        return ("peaks " + juce::String (probe.peakDb (0), 1) + " / " + juce::String (probe.peakDb (1), 1) + " dB").toStdString();
    }

    std::unique_ptr<JackProbe> oldOutputs, newOutputs, routerDestination;
    juce::Component::SafePointer<juce::CallOutBox> dialog;
};

//==============================================================================
// The mixer plays into one client; in the audio device dialog the user picks another as
// the output: the Master goes there, and nothing of the mixer's goes to the old one any
// more (the connections kept for the old device are not made again).
TEST_F (DeviceChoiceOnJack, TheOutputChosenInTheDialogIsWhereTheMasterGoes)
{
    oldOutputs = std::make_unique<JackProbe> ("ondrel-old-out");
    newOutputs = std::make_unique<JackProbe> ("ondrel-new-out");
    ASSERT_TRUE (oldOutputs->isRunning()) << oldOutputs->error();
    ASSERT_TRUE (newOutputs->isRunning()) << newOutputs->error();

    openMixerWithOutput ("ondrel-old-out");
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getName(), "ondrel-old-out");
    test::toneIntoItsOutput (test::audioStripOf (*mixer, 1));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loud (*oldOutputs); }, 5000)) << levels (*oldOutputs);
    test::runMessageLoopFor (1500);   // (the keeper has followed the device's connections)

    auto* box = openDialog();
    ASSERT_NE (box, nullptr) << "the audio device dialog";
    const auto [chooser, id] = chooserOffering (*box, "ondrel-new-out");
    ASSERT_NE (chooser, nullptr) << "the dialog offers no ondrel-new-out";
    chooser->setSelectedId (id, juce::sendNotificationSync);

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return loud (*newOutputs); }, 3000))
        << levels (*newOutputs) << "\n" << server->portsAndConnections();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (mixer->audioDeviceManager().getCurrentAudioDevice()->getName(), "ondrel-new-out");

    // A while later the old client still hears nothing of the mixer.
    test::runMessageLoopFor (1500);
    EXPECT_FALSE (oldOutputs->isConnected (0) || oldOutputs->isConnected (1)) << server->portsAndConnections();
    oldOutputs->waitForFreshWindow (3000);
    EXPECT_LT (oldOutputs->peakDb (0), -150.0f) << levels (*oldOutputs);
    EXPECT_TRUE (loud (*newOutputs)) << levels (*newOutputs);
    closeDialog();
}

//==============================================================================
// With the server stopped (it neither ends nor answers), the user sets an Output Router's
// output to none in its editor and picks another output in the audio device dialog: each
// holds the window less than a second, and so does all that follows; once the server goes
// on, the router's client leaves it.
TEST_F (DeviceChoiceOnJack, WithTheServerStoppedTheRoutersNoneAndTheDialogsChoiceHoldTheWindowUnderASecond)
{
    routerDestination = std::make_unique<JackProbe> ("ondrel-router-dest");
    newOutputs = std::make_unique<JackProbe> ("ondrel-new-out");
    ASSERT_TRUE (routerDestination->isRunning()) << routerDestination->error();
    ASSERT_TRUE (newOutputs->isRunning()) << newOutputs->error();

    openMixerWithOutput ("system");
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr) << "the program opened no JACK device";
    auto& strip = test::audioStripOf (*mixer, 2);
    test::toneIntoRouter (strip, 1500.0, "ondrel-router-dest");
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return loud (*routerDestination); }, 5000)) << levels (*routerDestination);
    const juce::String routerClient = outputRouterJackClientNameFor ("ondrel-router-dest");
    ASSERT_TRUE (routerDestination->clientsWithPorts().contains (routerClient));

    auto* router = dynamic_cast<CableOutEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (router, nullptr) << "the router's editor";
    auto* box = openDialog();
    ASSERT_NE (box, nullptr) << "the audio device dialog";
    const auto [chooser, id] = chooserOffering (*box, "ondrel-new-out");
    ASSERT_NE (chooser, nullptr) << "the dialog offers no ondrel-new-out";

    // (Should a call wait for the stopped server, the server goes on after 8 s: the test
    // fails instead of hanging.)
    server->pause();
    std::promise<void> resumed;
    std::thread rescue ([this, done = resumed.get_future()]
    {
        if (done.wait_for (std::chrono::seconds (8)) != std::future_status::ready)
            server->resume();
    });

    {
        const test::StallWatch watch;
        EXPECT_LT (heldForMs ([&] { router->deviceChooser[0].setSelectedId (1, juce::sendNotificationSync); }), 1000u)
            << "the router's output set to none";
        EXPECT_LT (heldForMs ([&] { chooser->setSelectedId (id, juce::sendNotificationSync); }), 1000u)
            << "the dialog's output changed";
        test::runMessageLoopFor (4000);   // (the mixer sees its device lost and tries it again)
        EXPECT_LT (watch.longestMs(), 1000u);
    }

    // The dialog's choice that found no answer says so in a box, which the user closes.
    auto* told = alertBox();
    ASSERT_NE (told, nullptr) << "no box told of the device that did not open";
    EXPECT_EQ (told->getName(), "Error when trying to open audio device!");
    told->exitModalState (0);
    test::runMessageLoopFor (100);

    resumed.set_value();
    rescue.join();
    server->resume();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! routerDestination->clientsWithPorts().contains (routerClient); }, 5000))
        << routerDestination->clientsWithPorts().joinIntoString (", ");
    closeDialog();
}

} // namespace
