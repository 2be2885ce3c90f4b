// Hostile audio files met by the mixer on the test display, its interface timer running:
// the stored pad bank read at start and the recording folder listed by the Player window.
// The message loop keeps turning, each file is refused, cut to what it holds or its NaNs
// made silence, and each is named once.

#include "HostileAudioFiles.h"
#include "MessageLoop.h"
#include "MixerTestRig.h"

#include "pads/views/RecorderUi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace ondrel;

// Fixture that owns a mixer on the display and gathers the boxes it would show in alerts. A stored
// pad bank has to be written before makeWindow(), because the mixer reads it at start.
class MixerHostileFilesDisplayTest : public test::MixerTest
{
protected:
    void TearDown() override
    {
        // Without this the mixer would live until the fixture is destroyed, after the base
        // TearDown() has already run.
        mixer.reset();
        MixerTest::TearDown();
    }

    void makeWindow()
    {
        mixer = makeMixerWithoutDevice();
        // Replaced before the message loop turns, so boxes raised by the timer land in the list.
        // The answer callback is never called, so no box is answered.
        mixer->showAlert = [this] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
        { alerts.push_back ({ o.getTitle(), o.getMessage() }); };
        // Reports 100 GiB free, so the result does not depend on the real disk. The cast comes
        // before the shift, which would overflow a 32-bit int.
        mixer->freeBytesOnDisk = [] (const juce::File&) { return (juce::int64) 100 << 30; };
        mixer->setSize (1400, 800);
        mixer->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        mixer->setVisible (true);
    }

    /** Whether the message loop ran 20 short turns within two seconds. */
    static bool loopTurns()
    {
        // Twenty turns of 5 ms need about 100 ms, so only a loop held up by a long block reaches
        // the limit. The unsigned difference stays right if the counter wraps.
        const auto start = juce::Time::getMillisecondCounter();
        for (int i = 0; i < 20; ++i)
            test::runMessageLoopFor (5);
        return juce::Time::getMillisecondCounter() - start < 2000;
    }

    // Null while the window is not open, which is what the test waits on.
    RecorderUi::Window* recorderWindow() const { return dynamic_cast<RecorderUi::Window*> (mixer->recorderWindow.get()); }

    struct Alert
    {
        juce::String title, message;
    };

    std::unique_ptr<MainComponent> mixer;
    std::vector<Alert> alerts;
};

//==============================================================================
TEST_F (MixerHostileFilesDisplayTest, AStoredBankOfHostileFilesIsNamedOnceByTheRunningMixer)
{
    const auto home = tempHome.home();
    juce::Array<juce::var> pads;
    // The order here is the pad order, so nan.wav, the fifth file, lands on pads[4].
    for (const auto& f : { test::writeListPastEndWav (home.getChildFile ("list.wav")), test::writeBadIxmlWav (home.getChildFile ("ixml.wav")),
                           test::writeJunkFile (home.getChildFile ("junk.mp3")), test::writeHugeClaimWav (home.getChildFile ("huge.wav")),
                           test::writeNanFloatWav (home.getChildFile ("nan.wav")) })
    {
        // DynamicObject is reference counted: the var made from it below takes ownership, so
        // nothing is deleted by hand.
        auto* pad = new juce::DynamicObject();
        pad->setProperty ("path", f.getFullPathName());
        pads.add (juce::var (pad));
    }
    auto* record = new juce::DynamicObject();
    record->setProperty ("pads", pads);
    writeSettings ({ { "samplePads", juce::JSON::toString (juce::var (record)) } });

    makeWindow();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! alerts.empty(); }, 2000));
    EXPECT_TRUE (loopTurns());
    // Extra time for a second box to turn up before the alerts are counted.
    test::runMessageLoopFor (300);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Sample Pads");
    // nan.wav is missing from the text: its bad samples are made silent without a notice.
    EXPECT_EQ (alerts[0].message, "Cannot read \"list.wav\". Its header is damaged.\nCannot read \"ixml.wav\". Its header is damaged.\nCannot read \"junk.mp3\".\n"
                                  "\"huge.wav\" holds less than its header says: only that part is used.");
    const auto* nan = mixer->engine.samplePads.pads[4].sample.load();
    ASSERT_NE (nan, nullptr);
    // The repair works sample by sample: 105 becomes silence while 500 keeps its value.
    EXPECT_EQ (nan->left[105], 0.0f);
    EXPECT_EQ (nan->left[500], 0.25f);
}

TEST_F (MixerHostileFilesDisplayTest, ThePlayerListsARecordingFolderOfHostileTakesAndNamesEachWhenChosen)
{
    const auto folder = tempHome.home().getChildFile ("Takes");
    ASSERT_TRUE (folder.createDirectory());
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    const juce::File files[] = { test::writeListPastEndWav (folder.getChildFile ("list.wav")),
                                 test::writeBadIxmlWav (folder.getChildFile ("ixml.wav")),
                                 test::writeJunkFile (folder.getChildFile ("junk.wav")),
                                 test::writeHugeClaimWav (folder.getChildFile ("huge.wav")),
                                 test::writeCutWav (folder.getChildFile ("cut.wav")),
                                 test::writeNanFloatWav (folder.getChildFile ("nan.wav")) };
    // The first file is 1 s old and the last 6 s, so the list runs newest first, and distinct
    // times leave no ties in the order.
    for (int i = 0; i < 6; ++i)
        files[i].setLastModificationTime (juce::Time (now - 1000 * (i + 1)));   // listed in this order

    makeWindow();
    // Set before the click, so the Player window finds this folder when it opens.
    mixer->settings().write ("retroFolder", folder.getFullPathName());
    // triggerClick() only posts the click, so the window appears once the loop has turned.
    mixer->playerButton.triggerClick();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return recorderWindow() != nullptr; }, 2000));
    EXPECT_TRUE (loopTurns());
    auto& content = recorderWindow()->content();
    // Files that cannot be read are listed too; they are refused only when chosen.
    ASSERT_EQ (content.takes().size(), 6u);

    const juce::String expected[] = { "Cannot read \"list.wav\". Its header is damaged.", "Cannot read \"ixml.wav\". Its header is damaged.", "Cannot read \"junk.wav\".",
                                      "\"huge.wav\" holds less than its header says: only that part is used.",
                                      "\"cut.wav\" holds less than its header says: only that part is used." };
    for (int i = 0; i < 5; ++i)
    {
        content.takeList.selectRow (i);
        // The take loads while the loop turns, so the message and the take are read only after
        // loading has ended.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content.isLoadingTake(); }, 5000)) << i;
        EXPECT_TRUE (loopTurns()) << i;
        EXPECT_EQ (content.message(), expected[i]) << i;
        // Rows 0 to 2 are unreadable and leave no take; rows 3 and 4 load the part they hold and
        // still show a message.
        EXPECT_EQ (content.loadedTake() == nullptr, i < 3) << i;
    }

    content.takeList.selectRow (5);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! content.isLoadingTake(); }, 5000));
    EXPECT_TRUE (loopTurns());
    ASSERT_NE (content.loadedTake(), nullptr);
    const auto& buffer = content.loadedTake()->buffer;
    EXPECT_EQ (buffer.getSample (0, 105), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 500), 0.25f);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
    // The Player tells of bad files in its own message, not in a box. The text after << is
    // evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE (alerts.empty()) << alerts.front().message;
}

} // namespace
