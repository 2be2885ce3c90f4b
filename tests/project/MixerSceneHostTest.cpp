#include "../mixer/MixerTestRig.h"
#include "ManualClock.h"

#include "project/SceneState.h"
#include "engine/RoutingIds.h"
#include "strip/StripCapture.h"

namespace
{
using namespace ondrel;
using namespace ondrel::test;

/** The real mixer as the document's host: strips taken over, made and faded out, and
    whole-mixer undo driven by the mixer's own clock. */
class MixerSceneHostTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);
        mixer->callAfterDelay = [this] (int, std::function<void()> f) { scheduled.push_back (std::move (f)); };
    }

    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    void runScheduled()
    {
        while (! scheduled.empty())
        {
            auto call = std::move (scheduled.front());
            scheduled.erase (scheduled.begin());
            call();
        }
    }

    ChannelStrip* find (ChannelStrip::ChannelType type, int index)
    {
        for (auto* s : mixer->strips)
            if (s->getType() == type && s->getIndex() == index)
                return s;
        return nullptr;
    }

    ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
    std::vector<std::function<void()>> scheduled;
};

TEST_F (MixerSceneHostTest, AStateOfOneStripKeepsItAndFadesTheOthersOut)
{
    using Type = ChannelStrip::ChannelType;
    auto* audio3 = find (Type::audio, 3);
    ASSERT_NE (audio3, nullptr);
    audio3->fader.setValue (-12.0, juce::dontSendNotification);

    const auto full = captureMixerState (*mixer, true);
    ASSERT_EQ (full["strips"].size(), mixer->strips.size());
    EXPECT_TRUE (full.hasProperty ("ioNames"));
    EXPECT_FALSE (full.hasProperty ("samplePads"));

    // Only Audio 3, at another level.
    auto entry = mixer->entryOfStrip (reinterpret_cast<HostStrip*> (audio3));
    entry["settings"].getDynamicObject()->setProperty ("fader", -3.0);
    auto* state = new juce::DynamicObject();
    state->setProperty ("strips", juce::Array<juce::var> { entry });
    const juce::var oneStrip (state);
    applyMixerState (*mixer, oneStrip);

    EXPECT_EQ (mixer->strips[0], audio3);
    EXPECT_DOUBLE_EQ (audio3->fader.getValue(), -3.0);
    EXPECT_TRUE (keepPluginStateInline());
    EXPECT_EQ (routingBatchDepth(), 0);
    EXPECT_EQ (captureMixerState (*mixer, false)["strips"].size(), 1);

    // The full state again, before the removal ran: every strip is taken back.
    auto* audio1 = find (Type::audio, 1);
    applyMixerState (*mixer, full);
    runScheduled();
    EXPECT_EQ (mixer->strips.size(), full["strips"].size());
    EXPECT_EQ (find (Type::audio, 1), audio1);
    EXPECT_DOUBLE_EQ (audio3->fader.getValue(), -12.0);
    EXPECT_EQ (mixer->strips[2], audio3);

    // And the one-strip state with the removal run to its end.
    applyMixerState (*mixer, oneStrip);
    runScheduled();
    ASSERT_EQ (mixer->strips.size(), 1);
    EXPECT_EQ (mixer->strips[0], audio3);

    resetMixer (*mixer);
    EXPECT_EQ (mixer->strips.size(), full["strips"].size());
    EXPECT_EQ (mixer->strips.getLast()->getType(), Type::master);
}

TEST_F (MixerSceneHostTest, AFaderMoveBecomesOneUndoStep)
{
    clock.advanceMillis (13000);
    auto* strip = mixer->strips[0];
    const double before = strip->fader.getValue();

    strip->fader.setValue (-20.0, juce::dontSendNotification);
    for (int i = 0; i < 10; ++i)
    {
        clock.advanceMillis (100);
        mixer->autoSnapshotTick();
    }
    EXPECT_EQ (mixer->undoHistory.size(), 2u);
    EXPECT_TRUE (mixer->documentDirty);
    EXPECT_TRUE (mixer->undoButton.isEnabled());
    EXPECT_TRUE (mixer->canUndo());

    mixer->undo();
    EXPECT_DOUBLE_EQ (strip->fader.getValue(), before);
    EXPECT_TRUE (mixer->canRedo());
    EXPECT_TRUE (mixer->redoButton.isEnabled());
    mixer->redo();
    EXPECT_DOUBLE_EQ (strip->fader.getValue(), -20.0);
}

TEST_F (MixerSceneHostTest, UndoBringsARemovedChannelBackInItsPlace)
{
    clock.advanceMillis (13000);
    auto* audio2 = find (ChannelStrip::ChannelType::audio, 2);
    audio2->fader.setValue (-30.0, juce::dontSendNotification);
    mixer->commitIfChanged();
    ASSERT_EQ (mixer->undoHistory.size(), 2u);

    mixer->fadeOutThenRemove ({ audio2 }, {});
    runScheduled();
    ASSERT_EQ (find (ChannelStrip::ChannelType::audio, 2), nullptr);

    // The removal becomes a step at the next checks (the strip list changed at once).
    for (int i = 0; i < 6; ++i)
    {
        clock.advanceMillis (100);
        mixer->autoSnapshotTick();
    }
    ASSERT_EQ (mixer->undoHistory.size(), 3u);

    mixer->undo();
    auto* back = find (ChannelStrip::ChannelType::audio, 2);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (mixer->strips[1], back);
    EXPECT_DOUBLE_EQ (back->fader.getValue(), -30.0);
    EXPECT_EQ (mixer->undoPosition, 1);
    EXPECT_TRUE (mixer->canRedo());
}

} // namespace
