// The program on the private JACK server with a Test Tone, a Spectrum, an EQ and an EQ 32
// in one strip's slots: each slot's body opens its effect window on the analyser editor at
// its own size, the Spectrum's curve rises on the tone within 20 ticks, and closing a
// window ends its editor and so its timer.
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "MixerTestRig.h"

#include "effects/dynamics/DynamicsEffects.h"
#include "effects/space/SpaceEffects.h"
#include "effectui/BypassFrame.h"
#include "effectui/EffectWindow.h"
#include "effectui/graphs/Eq32Editor.h"
#include "effectui/graphs/EqEditor.h"
#include "effectui/graphs/SpectrumEditor.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace ondrel;

constexpr int analyserToneId = 27;

class AnalyserEditorsOnJack : public test::MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        if (std::getenv ("ONDREL_TEST_JACK_SERVER") == nullptr)
            GTEST_SKIP() << "ONDREL_TEST_JACK_SERVER is not set: no private JACK server (scripts/test starts one)";

        registerDynamicsEffects();
        registerSpaceEffects();
        test::parkPointer();

        auto options = testOptions();
        options.addDeviceTypes = [] (juce::AudioDeviceManager& manager)
        {
            manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        };
        mixer = std::make_unique<MainComponent> (options);
        mixer->showAlert = [] (const juce::MessageBoxOptions&, std::function<void (int)>, bool) {};
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return mixer->isShowing(); }, 3000));
        test::runMessageLoopFor (200);
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    ChannelStrip& firstAudioStrip()
    {
        for (auto* s : mixer->strips)
            if (s->getType() == ChannelStrip::ChannelType::audio && s->getIndex() == 1)
                return *s;

        ADD_FAILURE() << "no Audio strip 1";
        return *mixer->strips.getFirst();
    }

    /** A left click on a component's middle, through its window's peer, with the real
        pointer parked. */
    static void clickThroughPeer (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const juce::Point<int> local (target.getWidth() / 3, target.getHeight() / 2);
        const auto at = peer->globalToLocal (target.localPointToGlobal (local).toFloat());
        auto* hit = peer->getComponent().getComponentAt (at.roundToInt());
        ASSERT_TRUE (hit == &target || target.isParentOf (hit)) << "the point is not on the component";

        test::clickThroughPeer (target, local);
    }

    /** Opens slot k through its body and answers the editor inside the window's frame. */
    juce::Component* openThroughSlot (ChannelStrip& strip, int k)
    {
        auto& box = strip.insertBoxes[(size_t) k];
        EXPECT_TRUE (box.isShowing()) << "slot " << k;
        clickThroughPeer (box);
        test::runMessageLoopUntil ([&strip, k] { return strip.insertEditors[(size_t) k] != nullptr; }, 3000);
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

TEST_F (AnalyserEditorsOnJack, EachSlotOpensItsAnalyserEditorAndTheSpectrumFollowsTheTone)
{
    auto* device = mixer->audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "the program opened no JACK device";
    ASSERT_EQ (device->getTypeName(), "JACK");

    auto& strip = firstAudioStrip();
    auto settings = captureStripSettings (strip);
    settings.insertId[0] = analyserToneId;
    settings.insertNp[0] = 6;
    settings.insertParams[0] = { 0.0, 1000.0, -12.0, 0.0, 0.0, 10.0 };
    settings.insertId[1] = 14;
    settings.insertId[2] = 3;
    settings.insertId[3] = 33;
    applyStripSettings (strip, settings);
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip]
    {
        for (const auto& effect : strip.insertEffects)
            if (effect == nullptr)
                return false;
        return true;
    }, 3000));

    auto* spectrum = dynamic_cast<SpectrumEditor*> (openThroughSlot (strip, 1));
    ASSERT_NE (spectrum, nullptr);
    EXPECT_EQ (spectrum->getWidth(), 866);
    EXPECT_EQ (spectrum->getHeight(), 358);
    EXPECT_TRUE (spectrum->isTimerRunning());

    // The tone rises out of the -200 dB start within 20 ticks of 33 ms (with room for a busy machine).
    const auto column = (size_t) std::lround (spectrum->xForFrequency (1000.0) - (float) spectrum->graphArea.getX());
    const juce::Component::SafePointer<SpectrumEditor> watched (spectrum);
    EXPECT_TRUE (test::runMessageLoopUntil ([watched, column] { return watched != nullptr && watched->getCurve()[column] > -40.0f; }, 20 * 33 + 1500))
        << "the curve at 1 kHz reads " << (watched != nullptr ? watched->getCurve()[column] : 0.0f);

    auto* eq = dynamic_cast<EqEditor*> (openThroughSlot (strip, 2));
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getWidth(), 712);
    EXPECT_EQ (eq->getHeight(), 388);

    auto* eq32 = dynamic_cast<Eq32Editor*> (openThroughSlot (strip, 3));
    ASSERT_NE (eq32, nullptr);
    EXPECT_EQ (eq32->getWidth(), 1048);
    EXPECT_EQ (eq32->getHeight(), 511);

    // The EQ's analyser runs on the same tone behind its graph.
    const juce::Component::SafePointer<EqEditor> eqWatched (eq);
    EXPECT_TRUE (test::runMessageLoopUntil ([eqWatched] { return eqWatched != nullptr && ! eqWatched->getGraph().getAnalyser().empty(); }, 2000));

    // Closing the Spectrum's window ends the editor with its timer.
    strip.insertEditors[1]->closeButtonPressed();
    ASSERT_TRUE (test::runMessageLoopUntil ([&strip, watched] { return strip.insertEditors[1] == nullptr && watched == nullptr; }, 3000));
    EXPECT_NE (strip.insertEditors[2], nullptr);
}

} // namespace
