// The program on the test display with the fake audio device: a strip's insert slot opens
// its effect on a double-click, and the generic editor's visual follows the audio: the
// Compressor's transfer curve gets its level dot once a Test Tone plays before it, and the
// Gate's level history scrolls.
#include "MessageLoop.h"
#include "PeerClicks.h"
#include "MixerTestRig.h"

#include "effects/dynamics/Compressor.h"
#include "effects/dynamics/Gate.h"
#include "effects/framework/EffectRegistry.h"
#include "effects/space/TestTone.h"
#include "effectui/visuals/HistoryVisual.h"
#include "effectui/visuals/TransferVisual.h"
#include "strip/StripCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace ondrel::test
{
namespace
{
constexpr int gateTypeId = 2;
constexpr int compressorTypeId = 4;
constexpr int testToneTypeId = 27;

/** The first component of type T at or below `root`. */
template <typename T>
T* findInTree (juce::Component& root)
{
    if (auto* found = dynamic_cast<T*> (&root))
        return found;

    for (auto* child : root.getChildren())
        if (auto* found = findInTree<T> (*child))
            return found;

    return nullptr;
}

class EffectVisualsOnScreen : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no display";

        registerEffectCreator (gateTypeId, [] { return makeGate(); });
        registerEffectCreator (compressorTypeId, [] { return makeCompressor(); });
        registerEffectCreator (testToneTypeId, [] { return makeTestTone(); });

        mixer = makeMixer();
        mixer->setBounds (0, 0, 1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
        runMessageLoopFor (100);
        device = dynamic_cast<FakeAudioIODevice*> (mixer->audioDeviceManager().getCurrentAudioDevice());
    }

    void TearDown() override
    {
        mixer.reset();

        for (const auto id : { gateTypeId, compressorTypeId, testToneTypeId })
            registerEffectCreator (id, {});

        MixerTest::TearDown();
    }

    /** Runs the device's blocks as real time passes for `ms`, with the message loop
        between them, or until `done` answers true. */
    bool playFor (int ms, const std::function<bool()>& done = {})
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto firstFrame = device->framesRun();

        for (;;)
        {
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

            while ((double) (device->framesRun() - firstFrame) < elapsed * 48.0)
                device->runBlocks (1);

            if (done && done())
                return true;

            if (elapsed > ms)
                return false;

            runMessageLoopFor (4);
        }
    }

    /** Two clicks on the body of insert slot `slot`, through the mixer's window, with the
        real pointer parked. */
    void doubleClickSlot (ChannelStrip& strip, int slot)
    {
        auto& box = strip.insertBoxes[(size_t) slot];
        ASSERT_TRUE (box.isShowing());
        clickThroughPeer (box, { 10, box.getHeight() / 2 }, 2, juce::ModifierKeys::leftButtonModifier, 30);
    }

    /** The strip's effect in `slot` with these settings, as a project or preset sets it:
        Compressor in slot 1 and Gate in slot 2, no editor opened. */
    void insertCompressorAndGate (ChannelStrip& strip)
    {
        auto settings = captureStripSettings (strip);
        settings.insertId[1] = compressorTypeId;
        settings.insertId[2] = gateTypeId;
        applyStripSettings (strip, settings);
        runMessageLoopFor (100);
    }

    std::unique_ptr<MainComponent> mixer;
    FakeAudioIODevice* device = nullptr;
};

/** Whether a pixel within 1 px of (x, y) is nearly white. */
bool whiteNear (const juce::Image& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (const auto c = image.getPixelAt (x + dx, y + dy); c.getRed() > 0xf0 && c.getGreen() > 0xf0 && c.getBlue() > 0xf0)
                return true;

    return false;
}

/** Whether two images of one size differ anywhere. */
bool imagesDiffer (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}

/** Whether the transfer visual, painted now, shows its dot at the input level. */
bool showsTheLevelDot (TransferVisual& visual)
{
    const auto image = visual.createComponentSnapshot (visual.getLocalBounds(), true, 1.0f);
    const auto plot = visual.getPlotArea().toFloat();
    const auto level = visual.getEffect().inputLevelDb.load();
    const auto out = juce::jlimit (-60.0f, 0.0f, visual.outputLevel (level));
    const auto x = plot.getX() + (level + 60.0f) * plot.getWidth() / 60.0f;
    const auto y = plot.getBottom() - (out + 60.0f) * plot.getHeight() / 60.0f;
    return ! plot.isEmpty() && whiteNear (image, (int) x, (int) y);
}

TEST_F (EffectVisualsOnScreen, TheCompressorsDotFollowsAToneAndTheGatesHistoryScrolls)
{
    ASSERT_NE (device, nullptr) << "the mixer opened no fake device";
    auto& strip = test::firstAudioStrip (*mixer);
    insertCompressorAndGate (strip);
    ASSERT_NE (strip.insertEffects[1], nullptr);
    ASSERT_EQ (strip.insertEffects[1]->typeId(), compressorTypeId);
    ASSERT_EQ (strip.insertEditors[1], nullptr) << "a project opens no editors";

    // The slot's body opens the Compressor in the generic editor with its transfer curve.
    doubleClickSlot (strip, 1);
    ASSERT_NE (strip.insertEditors[1], nullptr);
    auto* transfer = findInTree<TransferVisual> (*strip.insertEditors[1]);
    ASSERT_NE (transfer, nullptr);
    EXPECT_EQ (&transfer->getEffect(), strip.insertEffects[1].get());
    EXPECT_EQ (transfer->getCaption(), "Transfer");
    EXPECT_TRUE (transfer->isShowing());

    playFor (300);
    EXPECT_LE (strip.insertEffects[1]->inputLevelDb.load(), -60.0f) << "the strip's input is silent";
    EXPECT_FALSE (showsTheLevelDot (*transfer));

    // A Test Tone chosen in the slot before it: the dot appears at the tone's level.
    strip.addInsertSlotItem (0, testToneTypeId, {});
    strip.insertBoxes[0].setSelectedId (testToneTypeId, juce::sendNotificationSync);
    ASSERT_TRUE (playFor (3000, [&] { return strip.insertEffects[1]->inputLevelDb.load() > -30.0f; }))
        << strip.insertEffects[1]->inputLevelDb.load();
    EXPECT_NEAR (strip.insertEffects[1]->inputLevelDb.load(), -18.0f, 1.0f) << "the tone's default level";
    EXPECT_TRUE (showsTheLevelDot (*transfer));

    // The Gate after it, opened the same way, scrolls its history as the blocks come.
    doubleClickSlot (strip, 2);
    ASSERT_NE (strip.insertEditors[2], nullptr);
    auto* history = findInTree<HistoryVisual> (*strip.insertEditors[2]);
    ASSERT_NE (history, nullptr);
    EXPECT_FALSE (history->isWaveformMode());
    EXPECT_TRUE (history->isShowing());

    auto& gate = history->getEffect();
    const auto before = history->createComponentSnapshot (history->getLocalBounds(), true, 1.0f);
    const auto countBefore = gate.historyCount.load();
    playFor (400);
    EXPECT_GE (gate.historyCount.load() - countBefore, 20u) << "one point per 480 samples";
    const auto after = history->createComponentSnapshot (history->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (imagesDiffer (before, after)) << "the tone's start moved left";
}

} // namespace
} // namespace ondrel::test
