#include "MixerTestRig.h"

#include "effects/space/SpaceEffects.h"
#include "hardware/AudioDeviceScan.h"
#include "hardware/CableOutSink.h"
#include "hardware/SharedDevice.h"

#include "JackProbe.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ondrel;
using test::JackProbe;

/** The program on the private JACK server of scripts/test, in a window of its own. */
class OutputRouterOnJack : public test::MixerTest
{
protected:
    /** The mixer with JACK as its one device type, shown in a window of its own. */
    void openMixerOnJack()
    {
        mixer = std::make_unique<MainComponent> (test::jackOnlyMixerOptions());
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    void SetUp() override
    {
        if (! test::hasTestJackServer())
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        // The built-in effects, as the application registers them at start.
        registerSpaceEffects();

        openMixerOnJack();
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    ChannelStrip& audioStrip (int index) { return test::audioStripOf (*mixer, index); }

    /** A Test Tone (sine, -12 dBFS) in slot 0 and an Output Router to `device` in slot 1. */
    static void toneIntoRouter (ChannelStrip& strip, double hz, const juce::String& device)
    {
        test::toneIntoRouter (strip, hz, device);
    }

    /** The router in slot 1, through the face its editor uses. */
    static CableOut::Sink* routerOf (ChannelStrip& strip)
    {
        return dynamic_cast<CableOut::Sink*> (strip.insertEffects[1].get());
    }

    static bool levelsReach (const JackProbe& probe, bool rms, float db, float tolerance, int timeoutMs)
    {
        return test::runMessageLoopUntil ([&]
        {
            for (int p = 0; p < JackProbe::numPorts; ++p)
                if (std::abs ((rms ? probe.rmsDb (p) : probe.peakDb (p)) - db) > tolerance)
                    return false;
            return true;
        }, timeoutMs);
    }

    static std::string levels (const JackProbe& probe)
    {
        return ("peaks " + juce::String (probe.peakDb (0), 2) + " / " + juce::String (probe.peakDb (1), 2) + " dB, rms "
                + juce::String (probe.rmsDb (0), 2) + " / " + juce::String (probe.rmsDb (1), 2) + " dB").toStdString();
    }

    std::unique_ptr<MainComponent> mixer;
};

//==============================================================================
TEST_F (OutputRouterOnJack, AProjectsRoutersFeedTheProbeAndLeaveWithTheirInserts)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    // The project is saved while no probe runs: its router names a device that is not
    // there, and keeps the name.
    auto& first = audioStrip (1);
    toneIntoRouter (first, 1000.0, "ondrel-probe");
    ASSERT_NE (routerOf (first), nullptr);
    EXPECT_EQ (routerOf (first)->destinationName (0), "ondrel-probe");
    EXPECT_FALSE (routerOf (first)->isDestinationOpen (0));

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Router.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (file));
    first.removeInsertSlot (1);
    first.removeInsertSlot (0);

    // The probe starts, the list offers it, and opening the project reaches it.
    JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error().toStdString();
    refreshAudioDeviceList();
    EXPECT_TRUE (CableOut::outputDeviceNames().contains ("ondrel-probe"));
    for (const auto& name : CableOut::outputDeviceNames())
        EXPECT_FALSE (name.startsWith (ownJackClientName)) << name;

    ASSERT_TRUE (mixer->project().openSession (file));
    auto* router = routerOf (audioStrip (1));
    ASSERT_NE (router, nullptr) << "the project's router";
    EXPECT_TRUE (router->isDestinationOpen (0));
    EXPECT_TRUE (levelsReach (probe, false, -12.0f, 0.5f, 1000)) << levels (probe);

    // A second router naming the probe, with a tone of its own pitch, adds its power.
    toneIntoRouter (audioStrip (2), 1500.0, "ondrel-probe");
    ASSERT_NE (routerOf (audioStrip (2)), nullptr);
    EXPECT_TRUE (routerOf (audioStrip (2))->isDestinationOpen (0));
    EXPECT_TRUE (levelsReach (probe, true, -12.04f, 0.5f, 2000)) << levels (probe);

    // Removing both inserts closes the program's extra client: the probe sees it go.
    const auto clientsBefore = probe.clientsWithPorts();
    audioStrip (1).removeInsertSlot (1);
    audioStrip (2).removeInsertSlot (1);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! probe.isConnected (0) && ! probe.isConnected (1); }, 3000))
        << clientsBefore.joinIntoString (", ").toStdString();
    EXPECT_LT (probe.clientsWithPorts().size(), clientsBefore.size()) << "one client fewer";
}

TEST_F (OutputRouterOnJack, FiveStartsWithARouterInTheSavedProjectGiveTheSameTwoClientNames)
{
    JackProbe probe;
    ASSERT_TRUE (probe.isRunning()) << probe.error().toStdString();
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);

    // The project the next starts open: a router to the probe.
    toneIntoRouter (audioStrip (1), 1000.0, "ondrel-probe");
    ASSERT_NE (routerOf (audioStrip (1)), nullptr);
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Router.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (file));
    mixer.reset();

    const auto ownClients = [&probe]
    {
        juce::StringArray own;
        for (const auto& name : probe.clientsWithPorts())
            if (isOwnJackClientName (name))
                own.add (name);
        own.sort (false);
        return own;
    };
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ownClients().isEmpty(); }, 3000)) << ownClients().joinIntoString (", ");

    const juce::StringArray expected { "Ondrel Quen", "Ondrel Quen Output Router to ondrel-probe" };

    for (int start = 0; start < 5; ++start)
    {
        SCOPED_TRACE (start);
        writeSettings ({ { "recentFiles", file.getFullPathName() } });

        openMixerOnJack();

        // The project opens in two steps, the second a frame after the mixer is made.
        test::runMessageLoopUntil ([&] { return routerOf (audioStrip (1)) != nullptr; }, 3000);
        auto* router = routerOf (audioStrip (1));
        ASSERT_NE (router, nullptr) << "the start opened the project";
        EXPECT_TRUE (test::runMessageLoopUntil ([router] { return router->isDestinationOpen (0); }, 3000));
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ownClients() == expected; }, 3000))
            << ownClients().joinIntoString (", ");
        EXPECT_TRUE (levelsReach (probe, false, -12.0f, 0.5f, 2000)) << levels (probe);

        mixer.reset();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ownClients().isEmpty(); }, 3000)) << ownClients().joinIntoString (", ");
    }
}

TEST_F (OutputRouterOnJack, AProbeThatExitsLeavesTheRouterNotOpenUntilTheSameNameIsSetAgain)
{
    ASSERT_NE (mixer->audioDeviceManager().getCurrentAudioDevice(), nullptr);
    auto probe = std::make_unique<JackProbe>();
    ASSERT_TRUE (probe->isRunning()) << probe->error().toStdString();

    toneIntoRouter (audioStrip (1), 1000.0, "ondrel-probe");
    auto* router = routerOf (audioStrip (1));
    ASSERT_NE (router, nullptr);
    ASSERT_TRUE (router->isDestinationOpen (0));
    ASSERT_TRUE (levelsReach (*probe, false, -12.0f, 0.5f, 2000)) << levels (*probe);

    probe.reset();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! router->isDestinationOpen (0); }, 3000));
    test::runMessageLoopFor (300);   // the program runs on while its router's device is gone
    EXPECT_EQ (router->destinationName (0), "ondrel-probe");

    probe = std::make_unique<JackProbe>();
    ASSERT_TRUE (probe->isRunning()) << probe->error().toStdString();
    EXPECT_TRUE (router->setDestination (0, "ondrel-probe"));
    EXPECT_TRUE (router->isDestinationOpen (0));
    EXPECT_TRUE (levelsReach (*probe, false, -12.0f, 0.5f, 2000)) << levels (*probe);
}

} // namespace
