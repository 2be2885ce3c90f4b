#pragma once

// A test of the program on a JACK server of the test's own, which the test kills and starts
// again (PrivateJackServer); skipped without the private server of scripts/test.

#include "JackProbe.h"
#include "MixerTestRig.h"
#include "PrivateJackServer.h"

#include "effects/space/SpaceEffects.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondrel::test
{

class OwnJackServerTest : public MixerTest
{
protected:
    void SetUp() override
    {
        if (! hasTestJackServer())
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerSpaceEffects();
        server = std::make_unique<PrivateJackServer>();
        ASSERT_TRUE (server->start()) << server->serverName();
    }

    /** The program and then the test's own clients (leaveTheServer) leave the server before
        it goes. */
    void TearDown() override
    {
        mixer.reset();
        leaveTheServer();
        server.reset();
        MixerTest::TearDown();
    }

    virtual void leaveTheServer() {}

    /** The program on the server, in a window; its device notes go unshown. */
    void openMixerOnJack()
    {
        mixer = std::make_unique<MainComponent> (jackOnlyMixerOptions());
        mixer->showDeviceAlert = [] (const juce::MessageBoxOptions&) {};
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    std::unique_ptr<PrivateJackServer> server;
    std::unique_ptr<MainComponent> mixer;
};

} // namespace ondrel::test
