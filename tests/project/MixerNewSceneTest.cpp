/*
 * Creates scenes from a NewSceneRequest on a real, stopped MainComponent and checks the strips,
 * the scene list and the fade generation afterwards. Delayed calls are discarded, so whatever a
 * test expects has to be in place when createSceneFromRequest returns.
 */
#include "../mixer/MixerTestRig.h"
#include "ManualClock.h"

#include "project/NewSceneRequest.h"

namespace
{
using namespace ondrel;
using namespace ondrel::test;

/** New scenes built on the real mixer. */
class MixerNewSceneTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        mixer = makeStoppedMixer (clock);
        mixer->callAfterDelay = [] (int, std::function<void()>) {};
    }

    void TearDown() override
    {
        // The mixer goes before the base fixture is torn down, the reverse of the order in SetUp.
        mixer.reset();
        MixerTest::TearDown();
    }

    // Declared before the mixer that is built on it, so it is destroyed after it.
    ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
};

TEST_F (MixerNewSceneTest, EmptySceneKeepsOneMasterOnTheRequestedOutput)
{
    // A second master, so that the empty scene has to drop a master as well as the channels.
    mixer->addChannel (ChannelStrip::ChannelType::master);
    const int scenes = (int) mixer->scenes.size();
    const int fades = mixer->project().sceneFadeGeneration;

    NewSceneRequest r;
    r.sceneName = "Talk";
    r.masterOutput = 12;
    mixer->createSceneFromRequest (r);

    ASSERT_EQ (mixer->strips.size(), 1);
    EXPECT_EQ (mixer->strips[0]->getType(), ChannelStrip::ChannelType::master);
    EXPECT_EQ (mixer->strips[0]->outputBox.getSelectedId(), 12);
    EXPECT_EQ ((int) mixer->scenes.size(), scenes + 1);
    EXPECT_EQ (mixer->scenes[(size_t) mixer->activeSceneIndex].name, "Talk");
    EXPECT_EQ (mixer->project().sceneFadeGeneration, fades + 1);
    EXPECT_TRUE (mixer->documentDirty);
}

TEST_F (MixerNewSceneTest, BuiltInStartWithoutSwitchingLeavesTheLiveMixer)
{
    const int strips = mixer->strips.size();
    mixer->createSceneFromRequest ([] { NewSceneRequest r; r.startKind = 0; r.switchTo = false; return r; }());
    EXPECT_EQ (mixer->strips.size(), strips);

    // `switchTo` keeps its default here, which switches to the new scene, so the live strips are
    // replaced this time.
    NewSceneRequest r;
    r.startKind = 2;
    mixer->createSceneFromRequest (r);
    EXPECT_EQ (mixer->strips.size(), 10) << "the default channel set";
}

} // namespace
