#pragma once

#include "MessageLoop.h"
#include "MixerTestRig.h"
#include "PeerClicks.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "hardware/JackDevice.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace ondrel::test
{

/** The program in a window on the test display with its engine on the private JACK server
    of scripts/test, every built-in effect registered, for tests that open effect windows
    from a strip's insert slots. */
class EditorsOnJack : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerDynamicsEffects();
        registerSpaceEffects();
        parkPointer();

        auto options = testOptions();
        options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
        {
            manager.addAudioDeviceType (ondrel::makeJackDeviceType());
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->showAlert = [] (const juce::MessageBoxOptions&, std::function<void (int)>, bool) {};
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return mixer->isShowing(); }, 3000));
        runMessageLoopFor (200);
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    /** What loadSlots puts in one slot: an effect type and, if not empty, its values. */
    struct SlotLoad
    {
        int typeId;
        std::vector<double> values {};
    };

    /** Loads `strip`'s insert slots from the first on, one a SlotLoad, through the strip's
        settings as a project would; a Test Tone without values of its own plays 1 kHz at
        -12 dB, which keeps the strip's chain running. Answers whether every one of them was
        loaded within three seconds. */
    static bool loadSlots (ChannelStrip& strip, std::initializer_list<SlotLoad> slots)
    {
        auto settings = captureStripSettings (strip);
        size_t count = 0;

        for (const auto& slot : slots)
        {
            auto values = slot.values;

            if (values.empty() && slot.typeId == testToneId)
                values = { 0.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };

            settings.insertId[count] = slot.typeId;

            if (! values.empty())
            {
                settings.insertNp[count] = (int) values.size();
                settings.insertParams[count] = values;
            }

            ++count;
        }

        applyStripSettings (strip, settings);
        return runMessageLoopUntil ([&strip, count]
        {
            for (size_t k = 0; k < count; ++k)
                if (strip.insertEffects[k] == nullptr)
                    return false;

            return true;
        }, 3000);
    }

    /** Opens slot k with a click on its body (its left third, checked to be on the slot) and
        answers the editor inside the window's frame, or null. */
    juce::Component* openThroughSlot (ChannelStrip& strip, int k)
    {
        auto& box = strip.insertBoxes[(size_t) k];
        EXPECT_TRUE (box.isShowing()) << "slot " << k;

        if (auto* peer = box.getPeer())
        {
            const juce::Point<int> local (box.getWidth() / 3, box.getHeight() / 2);
            auto* hit = peer->getComponent().getComponentAt (peer->globalToLocal (box.localPointToGlobal (local).toFloat()).roundToInt());
            EXPECT_TRUE (hit == &box || box.isParentOf (hit)) << "the point is not on slot " << k;
            clickThroughPeer (box, local);
        }

        runMessageLoopUntil ([&strip, k] { return strip.insertEditors[(size_t) k] != nullptr; }, 3000);
        auto* window = strip.insertEditors[(size_t) k].get();

        if (window == nullptr || window->getFrame() == nullptr)
        {
            ADD_FAILURE() << "slot " << k << " opened no framed window";
            return nullptr;
        }

        EXPECT_TRUE (window->isOnDesktop());
        return window->getFrame()->getEditor();
    }

    std::unique_ptr<MainComponent> mixer;
};

} // namespace ondrel::test
