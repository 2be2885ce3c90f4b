// Hostile sample files reaching the pads through the mixer's roads: the stored pad bank
// read at start, a project, and a kit loaded from the pad dock. Each leaves the mixer
// running with the file refused, cut to what it holds or its NaNs made silence, and named
// in one box.

#include "../pads/views/FixedPadDialogs.h"
#include "HostileAudioFiles.h"
#include "MixerTestRig.h"

#include "ManualClock.h"

#include "pads/views/PadDock.h"
#include "project/ProjectDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace ondrel;

class MixerHostileFilesTest : public test::MixerTest
{
protected:
    void TearDown() override
    {
        mixer.reset();
        MixerTest::TearDown();
    }

    juce::File file (const juce::String& name) const { return tempHome.home().getChildFile (name); }

    /** One file of each hostile kind and a good one, in the order of the pads they go to. */
    juce::Array<juce::File> writeHostileFiles() const
    {
        return { test::writeListPastEndWav (file ("list.wav")), test::writeBadIxmlWav (file ("ixml.wav")),
                 test::writeJunkFile (file ("junk.wav")),        test::writeJunkFile (file ("junk.mp3")),
                 test::writeHugeClaimWav (file ("huge.wav")),    test::writeCutWav (file ("cut.wav")),
                 test::writeNanFloatWav (file ("nan.wav")),      test::toneWav (1000).writeTo (file ("good.wav")),
                 test::writeJunkFlac (file ("junk.flac")),       test::infoMp3 (20, 10).writeTo (file ("cut.mp3")),
                 test::writeHugeFloatWav (file ("loud.wav")) };
    }

    /** The box the files above give, whatever road they came by. */
    static juce::String expectedNotice()
    {
        return "Cannot read \"list.wav\". Its header is damaged.\nCannot read \"ixml.wav\". Its header is damaged.\nCannot read \"junk.wav\".\nCannot read \"junk.mp3\".\n"
               "Cannot read \"junk.flac\".\n"
               "\"huge.wav\" holds less than its header says: only that part is used.\n"
               "\"cut.wav\" holds less than its header says: only that part is used.\n"
               "\"cut.mp3\" holds less than its header says: only that part is used.";
    }

    /** A bank record holding the files on pads 1.. in order. */
    static juce::var bankRecord (const juce::Array<juce::File>& files)
    {
        juce::Array<juce::var> pads;
        for (const auto& f : files)
        {
            auto* pad = new juce::DynamicObject();
            pad->setProperty ("path", f.getFullPathName());
            pads.add (juce::var (pad));
        }
        auto* record = new juce::DynamicObject();
        record->setProperty ("pads", pads);
        return juce::var (record);
    }

    void makeMixer()
    {
        mixer = makeStoppedMixer (clock);
        mixer->showAlert = [this] (const juce::MessageBoxOptions& o, std::function<void (int)>, bool)
        { alerts.push_back ({ o.getTitle(), o.getMessage() }); };
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            mixer->timerCallback();
    }

    /** What the pads hold after the files of writeHostileFiles() reached them. */
    void expectPadsHoldWhatTheFilesHold()
    {
        const auto& pads = mixer->engine.samplePads.pads;
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (pads[(size_t) i].isLoaded()) << i;

        ASSERT_TRUE (pads[4].isLoaded());
        EXPECT_EQ (pads[4].sample.load()->length, 8);
        ASSERT_TRUE (pads[5].isLoaded());
        EXPECT_EQ (pads[5].sample.load()->length, test::cutWavFrames);

        ASSERT_TRUE (pads[6].isLoaded());
        const auto* nan = pads[6].sample.load();
        EXPECT_EQ (nan->left[105], 0.0f);
        EXPECT_EQ (nan->left[500], 0.25f);
        for (float v : nan->left)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_TRUE (std::isfinite (nan->normalizeGain));
        EXPECT_GT (nan->normalizeGain, 1.0f);

        ASSERT_TRUE (pads[7].isLoaded());
        EXPECT_EQ (pads[7].sample.load()->length, 1000);

        EXPECT_FALSE (pads[8].isLoaded());
        ASSERT_TRUE (pads[9].isLoaded());
        EXPECT_EQ (pads[9].sample.load()->length, 10 * 1152);

        // Samples of ±3e38 are held to ±1000 (+60 dBFS) as they are read.
        ASSERT_TRUE (pads[10].isLoaded());
        for (float v : pads[10].sample.load()->left)
            ASSERT_EQ (std::abs (v), 1000.0f);
    }

    struct Alert
    {
        juce::String title, message;
    };

    test::ManualClock clock;
    std::unique_ptr<MainComponent> mixer;
    std::vector<Alert> alerts;
};

//==============================================================================
TEST_F (MixerHostileFilesTest, AStoredBankOfHostileFilesStartsTheMixerAndNamesEachFileOnceInOneBox)
{
    writeSettings ({ { "samplePads", juce::JSON::toString (bankRecord (writeHostileFiles())) } });
    makeMixer();
    expectPadsHoldWhatTheFilesHold();
    EXPECT_TRUE (alerts.empty()) << "the box waits for the interface timer";

    ticks (40);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Sample Pads");
    EXPECT_EQ (alerts[0].message, expectedNotice());

    // The same bank again (a scene recall) says nothing more this run.
    mixer->loadPadBank (bankRecord (writeHostileFiles()));
    ticks (40);
    EXPECT_EQ (alerts.size(), 1u);
}

TEST_F (MixerHostileFilesTest, AProjectWhoseSamplesTurnedHostileOpensWithEachFileNamedOnce)
{
    makeMixer();
    const auto tone = test::toneWav (1000);
    const auto files = writeHostileFiles();
    for (int i = 0; i < files.size(); ++i)
        ASSERT_TRUE (mixer->engine.samplePads.loadSample (i, tone.writeTo (files[i]))) << i;
    const auto project = file ("Hostile.ondquen");
    ASSERT_TRUE (mixer->project().buildSessionDocument (project));
    ticks (2);
    ASSERT_TRUE (alerts.empty());

    writeHostileFiles();
    mixer->engine.samplePads.reset();
    ASSERT_TRUE (mixer->project().openSession (project));
    expectPadsHoldWhatTheFilesHold();
    ticks (40);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Sample Pads");
    EXPECT_EQ (alerts[0].message, expectedNotice());

    // Opened again: the files were named this run.
    ASSERT_TRUE (mixer->project().openSession (project));
    ticks (40);
    EXPECT_EQ (alerts.size(), 1u);
}

TEST_F (MixerHostileFilesTest, AKitOfHostileFilesLoadsFromThePadDockWithOneNoticeNamingEachFile)
{
    makeMixer();
    test::FixedPadDialogs dialogs;
    PadDock dock (mixer->engine.samplePads, {}, {}, {});   // the mixer's dock, on its bank

    const auto kit = file ("Hostile.ondrelkit");
    ASSERT_TRUE (kit.replaceWithText (juce::JSON::toString (bankRecord (writeHostileFiles()))));
    dialogs.files().push_back (kit);
    dock.actions.loadKit();
    expectPadsHoldWhatTheFilesHold();

    ASSERT_EQ (dialogs.asked().size(), 2u);
    EXPECT_EQ (dialogs.last().box.title, "Load kit");
    EXPECT_EQ (dialogs.last().box.message,
               "These samples of the kit could not be found or read:\nlist.wav\nixml.wav\njunk.wav\njunk.mp3\njunk.flac\n\n"
               "These samples of the kit hold less than their headers say; only that part is used:\nhuge.wav\ncut.wav\ncut.mp3");

    // The kit's box named them: the mixer adds none of its own.
    ticks (40);
    EXPECT_TRUE (alerts.empty());
}

} // namespace
