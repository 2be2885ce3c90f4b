// Hosted effects of the test plug-ins, made by a plug-in host: the paths, the side-chain,
// the instrument, latency, state texts, creation failures, the real-time rule and a scan.
#include "HostedBundles.h"

#include "effects/framework/EffectRegistry.h"
#include "plugins/BeforeWatchedCall.h"

#include "AllocationCounter.h"
#include "ScanJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace
{
using namespace ondrel;
using test::HostedBundlesTest;

// The largest magnitude in the vector, so a negative sample counts like a positive one. An empty
// vector gives 0, and a NaN is passed over, because std::max keeps the old peak when the
// comparison is false.
float peakOf (const std::vector<float>& v)
{
    float peak = 0.0f;
    for (auto s : v)
        peak = std::max (peak, std::abs (s));
    return peak;
}

TEST_F (HostedBundlesTest, TestGainAtHalfHalvesTheSignalOnTheDirectPath)
{
    auto gain = make ("Test Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->typeId(), idOf ("Test Gain"));
    EXPECT_EQ (gain->name(), "Test Gain");
    EXPECT_FALSE (gain->isMono());
    EXPECT_FALSE (gain->hasSideChain());
    EXPECT_EQ (gain->numParams(), 0);
    EXPECT_EQ (gain->keyParamIndex(), -1);
    // A stereo effect without a side-chain works in the strip's own buffers. A mono layout, a key
    // or an instrument goes through a copy instead.
    EXPECT_TRUE (gain->usesDirectPath());

    // The value set is the normalised one, a quarter of the gain: 0.5 / 4 = 0.125 is a gain of
    // 0.5, which takes 0.8 to 0.4 and -0.4 to -0.2.
    setParameter (*gain, "Gain", 0.5f / 4.0f);
    std::vector<float> l (300, 0.8f), r (300, -0.4f);
    gain->process (l.data(), r.data(), 300);
    EXPECT_FLOAT_EQ (l[299], 0.4f);
    EXPECT_FLOAT_EQ (r[299], -0.2f);
    // The play head counts frames, not samples of both channels, so one call of 300 frames moves
    // it by 300.
    EXPECT_EQ (gain->playHead().sampleCount(), 300);
}

TEST_F (HostedBundlesTest, TheMonoOnlyVariantGetsTheMidAndFeedsBothSides)
{
    // This has to stand before the effect is made: the channel layout is settled when the effect
    // is constructed, and without this object the same plug-in comes out stereo, as in the test
    // above.
    const test::ScopedMonoTestGain monoGain;
    auto gain = make ("Test Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (gain->isMono());
    EXPECT_FALSE (gain->usesDirectPath());

    setParameter (*gain, "Gain", 0.5f / 4.0f);
    std::vector<float> l (200, 0.6f), r (200, 0.2f);
    gain->process (l.data(), r.data(), 200);
    EXPECT_FLOAT_EQ (l[150], 0.2f);   // (0.6 + 0.2) / 2 * 0.5
    EXPECT_FLOAT_EQ (r[150], 0.2f);
}

TEST_F (HostedBundlesTest, TestKeyGetsTheMainSignalAsKeyWhenNoSourceIsChosen)
{
    auto key = make ("Test Key");
    ASSERT_NE (key, nullptr);
    EXPECT_TRUE (key->hasSideChain());
    EXPECT_FALSE (key->isMono());
    EXPECT_FALSE (key->isGenerator());
    EXPECT_EQ (key->keyParamIndex(), 0);
    ASSERT_EQ (key->numParams(), 1);
    EXPECT_STREQ (key->paramDef (0)->name, "Key Source");
    EXPECT_EQ (key->paramDef (0)->minValue, 0.0f);
    EXPECT_EQ (key->paramDef (0)->maxValue, 6000.0f);
    EXPECT_EQ (key->param (0), 0.0f);

    std::vector<float> l (128, 0.1f), r (128, 0.3f), kl (128, 0.7f), kr (128, 0.9f);
    // Both key pointers null means no source. The plug-in puts its key on its output, so the
    // strip's own 0.1 and 0.3 come back. A plain pass-through would look the same, which is why
    // the next call gives a key with other values.
    key->processWithKey (l.data(), r.data(), nullptr, nullptr, 128);
    EXPECT_FLOAT_EQ (l[64], 0.1f);
    EXPECT_FLOAT_EQ (r[64], 0.3f);

    key->processWithKey (l.data(), r.data(), kl.data(), kr.data(), 128);
    EXPECT_FLOAT_EQ (l[64], 0.7f);
    EXPECT_FLOAT_EQ (r[64], 0.9f);
}

TEST_F (HostedBundlesTest, AOneChannelSideChainIsKeyedWithTheMidOfTheKeyOrOfTheStripsOwnSignal)
{
    PluginHost::Options options;
    options.folder = tempHome.home().getChildFile ("mono-key");
    // The host is replaced before the effect is made, since this plug-in is asked of a host set up
    // to know it, with a folder of its own.
    host = test::hostKnowing ({ "Test Mono Key" }, options);
    ASSERT_NE (host, nullptr);
    auto gate = make ("Test Mono Key");
    ASSERT_NE (gate, nullptr);
    EXPECT_TRUE (gate->hasSideChain());
    EXPECT_EQ (gate->keyChannels(), 1);
    EXPECT_FALSE (gate->keyInputUnusable());
    EXPECT_FALSE (gate->isMono());
    EXPECT_EQ (gate->keyParamIndex(), 0);
    ASSERT_EQ (gate->numParams(), 1);
    EXPECT_STREQ (gate->paramDef (0)->name, "Key Source");

    // With its switch on and no key source chosen it keys on the strip's own mid, and the
    // tone goes on, reduced: 1 / (1 + 3 * 0.3).
    std::vector<float> l (128, 0.5f), r (128, 0.1f);
    gate->processWithKey (l.data(), r.data(), nullptr, nullptr, 128);
    EXPECT_NEAR (l[64], 0.5f / 1.9f, 1.0e-5f);
    EXPECT_NEAR (r[64], 0.1f / 1.9f, 1.0e-5f);

    // Keyed by another source, the mid of that key: (0.8 + 0.4) / 2.
    std::fill (l.begin(), l.end(), 0.5f);
    // Both sides are filled again because the call before wrote its result into them; otherwise
    // the already reduced signal would be reduced a second time.
    std::fill (r.begin(), r.end(), 0.1f);
    std::vector<float> kl (128, 0.8f), kr (128, 0.4f), silent (128, 0.0f);
    gate->processWithKey (l.data(), r.data(), kl.data(), kr.data(), 128);
    // The key's mid is 0.6, so the divisor is 1 + 3 * 0.6 = 2.8.
    EXPECT_NEAR (l[64], 0.5f / 2.8f, 1.0e-5f);

    // A one-channel key source gives its one channel; a silent key closes the gate.
    std::fill (l.begin(), l.end(), 0.5f);
    gate->processWithKey (l.data(), r.data(), kl.data(), nullptr, 128);
    // With the right key pointer null the left one is taken alone, not halved: 1 + 3 * 0.8 = 3.4.
    // A mid with a silent right side would give 1 + 3 * 0.4 = 2.2.
    EXPECT_NEAR (l[64], 0.5f / 3.4f, 1.0e-5f);
    gate->processWithKey (l.data(), r.data(), silent.data(), silent.data(), 128);
    // The left side still held about 0.147 from the call before, so an exact zero can only come
    // from the gate. It also shows that a silent key is not treated as a missing one, which would
    // fall back to the strip's signal.
    EXPECT_EQ (l[64], 0.0f);
}

TEST_F (HostedBundlesTest, TestSynthPlaysANoteFromItsCollectorAndIgnoresTheInput)
{
    auto synth = make ("Test Synth");
    ASSERT_NE (synth, nullptr);
    EXPECT_TRUE (synth->isInstrument());
    EXPECT_TRUE (synth->isGenerator()) << "it sounds without an input";

    // The collector expects time stamps in seconds on the clock of getMillisecondCounterHiRes,
    // hence the factor of 0.001.
    synth->midiCollector()->addMessageToQueue (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127)
                                                   .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    float peak = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        // The input is written anew for each block, at a level far above the synth's own: any of
        // the 5.0 leaking through would break the limit of 0.3 below.
        std::vector<float> l (128, 5.0f), r (128, 5.0f);
        synth->process (l.data(), r.data(), 128);
        peak = std::max (peak, peakOf (l));
        EXPECT_LT (peakOf (r), 0.3f) << block;
    }

    // The peak is gathered over all 20 blocks, as the note need not sound at full level in the
    // first of them.
    EXPECT_GT (peak, 0.2f);
}

TEST_F (HostedBundlesTest, TheLatencyParameterIsReportedAsTheEffectsLatency)
{
    auto gain = make ("Test Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->latencySamples(), 0);
    setParameter (*gain, "Latency", 480.0f / 4096.0f);
    // The new latency arrives by way of the message loop, so the test has to let the loop run. The
    // value set is 480 / 4096 of the parameter's range. The comparison after it prints the actual
    // number if the wait timed out.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return gain->latencySamples() == 480; }, 5000));
    EXPECT_EQ (gain->latencySamples(), 480);
}

TEST_F (HostedBundlesTest, TheStateTextCarriesTheGainToAnotherInstance)
{
    auto gain = make ("Test Gain");
    ASSERT_NE (gain, nullptr);
    // This read also fills the cached state text. The cache stands until an edit is counted, so
    // without the counted edit checked below the next read would return this same text.
    const auto before = gain->currentState();
    setParameter (*gain, "Gain", 0.5f / 4.0f, true);
    EXPECT_GT (gain->editCount(), 0);
    const auto state = gain->currentState();
    EXPECT_NE (state, before);
    // currentState may answer from its cache while getState asks the plug-in, so their being equal
    // shows that the cache was refreshed.
    EXPECT_EQ (state, gain->getState());

    auto other = make ("Test Gain");
    ASSERT_NE (other, nullptr);
    for (const auto* bad : { "", "3.abc!", "99999999999.x" })
        EXPECT_FALSE (other->setState (bad)) << bad;
    // 0.25 is the untouched start value, a gain of 1: none of the refused texts reached the
    // plug-in.
    EXPECT_NEAR (test::findParameter (other->plugin(), "Gain")->getValue(), 0.25f, 1.0e-4f);

    ASSERT_TRUE (other->setState (state));
    EXPECT_NEAR (test::findParameter (other->plugin(), "Gain")->getValue(), 0.125f, 1.0e-4f);
    // After a load the effect keeps the very text it was given, so it compares equal as a string.
    EXPECT_EQ (other->currentState(), state);
    std::vector<float> l (128, 1.0f), r (128, 1.0f);
    other->process (l.data(), r.data(), 128);
    EXPECT_FLOAT_EQ (l[100], 0.5f);
}

TEST_F (HostedBundlesTest, AStateReadBeforeTheNextBlockHasTheEditIsReadAgainLater)
{
    // While it plays, the plug-in takes a parameter change with its next block, so a
    // state read right after the edit may still hold the old value.
    auto gain = make ("Test Gain");
    ASSERT_NE (gain, nullptr);
    std::vector<float> l (128, 1.0f), r (128, 1.0f);
    // One block is processed first, so that the plug-in is already playing when the edit comes.
    gain->process (l.data(), r.data(), 128);
    const auto before = gain->currentState();

    setParameter (*gain, "Gain", 0.5f / 4.0f, true);
    // The result is dropped on purpose. This read may cache the state from before the edit, and
    // the reads at the end must not be stuck with it.
    gain->currentState();

    for (int block = 0; block < 2; ++block)
    {
        // Processing is in place, so without a fresh 1.0 the second block would start from the
        // first one's output.
        std::fill (l.begin(), l.end(), 1.0f);
        gain->process (l.data(), r.data(), 128);
    }

    EXPECT_FLOAT_EQ (l[100], 0.5f);
    const auto after = gain->currentState();
    EXPECT_NE (after, before);
    EXPECT_EQ (after, gain->getState());
    // Asked again with no edit between, the text stays the same.
    EXPECT_EQ (gain->currentState(), after);
}

TEST_F (HostedBundlesTest, ADisabledPluginIsStillCreatable)
{
    juce::PluginDescription d;
    ASSERT_TRUE (host->getDescription (idOf ("Test Gain"), d));
    host->setEnabled (d, false);
    // Disabling only takes the plug-in out of what is visible; creation by id goes on working, so
    // an id already in use can still be made.
    EXPECT_FALSE (host->isVisibleId (idOf ("Test Gain")));
    EXPECT_NE (make ("Test Gain"), nullptr);
}

TEST_F (HostedBundlesTest, AsynchronousCreationRepliesOnTheMessageThread)
{
    std::unique_ptr<InsertEffect> made;
    // A text that no success reports, so the later comparison with an empty one shows that the
    // callback wrote it.
    juce::String error = "unset";
    bool replied = false;
    host->createEffectAsync (idOf ("Test Key"), [&] (std::unique_ptr<InsertEffect> effect, juce::String text)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        made = std::move (effect);
        error = text;
        replied = true;
    });
    // Checked before the message loop runs: the reply must not come from inside the call itself.
    EXPECT_FALSE (replied);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return replied; }, 5000));
    EXPECT_EQ (error, "");
    // The cast gives null both for a missing effect and for one of another type, so this one check
    // covers both.
    ASSERT_NE (dynamic_cast<HostedPluginEffect*> (made.get()), nullptr);
    EXPECT_TRUE (dynamic_cast<HostedPluginEffect*> (made.get())->hasSideChain());

    // Without a callback the result is deleted, and nothing breaks.
    host->createEffectAsync (idOf ("Test Key"), nullptr);
    // With no callback there is nothing to wait on, so the loop runs for a fixed time.
    test::runMessageLoopFor (100);
}

TEST_F (HostedBundlesTest, AKnownPluginWhoseBundleWentFailsWithATextBothWays)
{
    // The id is taken while the bundle is still there. Deleting the files afterwards leaves an
    // entry the host knows but cannot load.
    const auto id = idOf ("Test Gain");
    ASSERT_TRUE (test::userVst3Folder().getChildFile ("Test Gain.vst3").deleteRecursively());

    bool replied = false;
    host->createEffectAsync (id, [&] (std::unique_ptr<InsertEffect> effect, juce::String text)
    {
        EXPECT_EQ (effect, nullptr);
        EXPECT_TRUE (text.isNotEmpty());
        replied = true;
    });
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return replied; }, 5000));
}

TEST_F (HostedBundlesTest, AKnownPluginWhoseBundleWentIsNamedWithWhereItWas)
{
    const auto id = idOf ("Test Gain");
    const auto bundle = test::userVst3Folder().getChildFile ("Test Gain.vst3");
    EXPECT_TRUE (host->missingFileOf (id).isEmpty());
    EXPECT_TRUE (host->missingFileOf (0x40000001).isEmpty()) << "an unknown id";

    ASSERT_TRUE (bundle.deleteRecursively());
    EXPECT_EQ (host->missingFileOf (id), bundle.getFullPathName());
    // A plug-in whose bundle is still in place gives an empty text, so a path always means a
    // missing file here.
    EXPECT_TRUE (host->missingFileOf (idOf ("Test Key")).isEmpty());
}

//==============================================================================
/** Allocations counted on this thread while `body` runs. */
template <typename Body>
std::size_t allocationsOf (Body&& body)
{
    // Counting starts here and the count is read before the arm goes out of scope. The body is
    // taken as a template argument, as wrapping it in a std::function could allocate by itself.
    test::AllocationCounter::ScopedArm arm;
    body();
    return arm.allocations();
}

/** What one bare processBlock call of the effect's plug-in allocates, with a buffer of
    the channels and the chunk the effect hands it. The framework's VST3 wrapper inside
    a plug-in built with JUCE 7.0.5 copies one channel mapping (a std::vector) for each
    of its input buses on every call (ClientBufferMapperData::setUpInputChannels); the
    host's side of the VST3 layer allocates nothing. */
std::size_t pluginAllocationsPerCall (HostedPluginEffect& effect)
{
    auto& p = effect.plugin();
    // At least two channels, since even a mono plug-in is handed a buffer of two. A stereo main
    // input with a stereo key makes 4, and a synth without inputs gets 2.
    const int channels = juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, effect.blockSize());
    buffer.clear();
    juce::MidiBuffer midi;
    // Room is reserved beforehand, so that events the plug-in adds do not make the list grow
    // during the counted call.
    midi.ensureSize (2048);
    // The first call is left uncounted, so that what is set up once does not enter the figure per
    // call.
    p.processBlock (buffer, midi);
    return allocationsOf ([&] { p.processBlock (buffer, midi); });
}

TEST_F (HostedBundlesTest, ProcessAndProcessWithKeyAddNoAllocationToThePluginsOwn)
{
    // A counter that missed some form of allocation would make the comparisons below meaningless,
    // so this is checked first.
    ASSERT_TRUE (test::AllocationCounter::seesEveryForm());
    std::vector<float> l (1000, 0.25f), r (1000, -0.25f), kl (1000, 0.5f), kr (1000, 0.5f);

    struct Case
    {
        const char* name;
        bool mono;
        bool key;
        std::size_t expectedPerCall;   // the plug-in's input buses, as seen on the wrapper
    };

    for (const auto& c : { Case { "Test Gain", false, false, 1 }, Case { "Test Gain", true, false, 1 },
                           Case { "Test Key", false, true, 2 }, Case { "Test Synth", false, false, 0 } })
    {
        // Declared before the effect, so it outlives it, and gone at the end of the row, so the
        // next row is not mono.
        std::unique_ptr<test::ScopedMonoTestGain> monoGain;
        if (c.mono)
            monoGain = std::make_unique<test::ScopedMonoTestGain>();

        auto effect = make (c.name, 48000.0, 256);
        ASSERT_NE (effect, nullptr) << c.name;
        ASSERT_EQ (effect->isMono(), c.mono) << c.name;
        const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        constexpr int blocks = 20, callsPerBlock = 3, chunksPerCall = 4;   // 1000 frames in chunks of 256

        auto run = [&]
        {
            for (int block = 0; block < blocks; ++block)
            {
                effect->process (l.data(), r.data(), 1000);
                // Together the three calls cover processing without a key, with the row's key if
                // it has one, and the fall-back to the main signal.
                effect->processWithKey (l.data(), r.data(), c.key ? kl.data() : nullptr, c.key ? kr.data() : nullptr, 1000);
                effect->processWithKey (l.data(), r.data(), nullptr, nullptr, 1000);
            }
        };

        // Warm up (the plug-in's first blocks, a note's events in the framework's lists).
        effect->midiCollector()->addMessageToQueue (note.withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        run();

        const auto perCall = pluginAllocationsPerCall (*effect);
        EXPECT_EQ (perCall, c.expectedPerCall) << c.name;
        const auto counted = allocationsOf (run);
        // 1000 frames are 256 + 256 + 256 + 232, and the short last chunk is a full call too. That
        // makes 20 * 3 * 4 = 240 calls: 240 allocations for the gain, 480 for the key plug-in and
        // none for the synth.
        EXPECT_EQ (counted, perCall * blocks * callsPerBlock * chunksPerCall) << c.name << (c.mono ? " (mono)" : "");
    }
}

TEST_F (HostedBundlesTest, TheAudioThreadsResetsAllocateNothingAndTheBlockAfterTheFaultResetNeither)
{
    std::vector<float> l (256), r (256);

    for (const auto* name : { "Test Gain", "Test Key", "Test Synth" })
    {
        auto effect = make (name, 48000.0, 256);
        ASSERT_NE (effect, nullptr) << name;
        // One block up front gets the plug-in's first-call work out of the way.
        effect->process (l.data(), r.data(), 256);
        const auto perCall = pluginAllocationsPerCall (*effect);

        // The framework's VST3 reset deactivates and activates the plug-in, which prepares
        // itself again: on the audio thread the effect only takes the wish.
        EXPECT_EQ (allocationsOf ([&] { effect->reset(); }), 0u) << name;
        EXPECT_EQ (allocationsOf ([&] { effect->resetAfterFault(); }), 0u) << name;

        // The message thread resets it; the block after hands over the queued messages
        // without allocating.
        effect->updateOffAudioThread();
        EXPECT_TRUE (effect->isInPlay()) << name;
        // 256 frames fit the prepared block, so this is a single plug-in call. Were the effect
        // still held out of play, the plug-in would not be called and the gain would count 0
        // instead of 1.
        EXPECT_EQ (allocationsOf ([&] { effect->process (l.data(), r.data(), 256); }), perCall) << name;
    }
}

//==============================================================================
TEST_F (HostedBundlesTest, AScanOnAPoolThreadReachesTheIdsOnTheMessageThread)
{
    // A fresh host of its own folder, its list empty.
    PluginHost::Options options;
    options.folder = tempHome.home().getChildFile ("scan");
    options.scanWorkerProgram = test::builtProgram();
    options.scanWaits = 160;
    // Declared before the pool and the job, so it outlives the thread that works on its list.
    PluginHost scanning (options);
    scanning.ensureLoaded();
    ASSERT_TRUE (scanning.idMap().empty());

    juce::ThreadPool pool (1);
    test::ScanJob job ([&]
    {
        auto& format = *scanning.formatManager().getFormat (0);
        // Searches folders recursively, keeps no file of crashed plug-ins, and leaves out plug-ins
        // that need asynchronous creation.
        juce::PluginDirectoryScanner directory (scanning.knownList(), format, PluginHost::vst3SearchPath(), true,
                                                juce::File(), false);
        juce::String name;
        // The call in the condition does the work, one file at a time, and returns false once no
        // file is left.
        while (directory.scanNextFile (true, name))
        {
        }
    });
    // The false keeps the pool from deleting the job, which lives on this stack.
    pool.addJob (&job, false);
    // The ids are given on this thread, possibly after the job has finished, so both conditions
    // are needed and the wait must keep the loop running. Simply blocking here would hold the ids
    // back.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return job.finished.load() && scanning.idMap().size() == 3; }, 60000));
    // The finished flag can be up before the pool has let go of the job, so the job is taken out
    // before it is destroyed.
    pool.removeJob (&job, false, 10000);

    // The same ids as the host that read the plug-ins in this process, and the list's file.
    for (const auto* name : { "Test Gain", "Test Key", "Test Synth" })
    {
        const auto id = idOf (name);
        EXPECT_EQ (scanning.nameForId (id), name);
        EXPECT_TRUE (scanning.isVisibleId (id));
    }

    ASSERT_TRUE (test::runMessageLoopUntilWritten());   // (the list's file goes through the writer)
    EXPECT_TRUE (scanning.knownListFile().loadFileAsString().contains ("Test Synth"));
}

TEST_F (HostedBundlesTest, TheChangesAreKeptBeforeThePlugInIsMadePreparedAndGivenItsState)
{
    // What the keep saw each time: the call's record of the guard not yet written, the
    // plug-in not yet made.
    struct Keep
    {
        bool onMessageThread;
        bool made;
        bool guardHoldsARecord;
    };
    std::vector<Keep> keeps;
    bool made = false;
    beforeWatchedPluginCall() = [&]
    {
        keeps.push_back ({ juce::MessageManager::existsAndIsCurrentThread(), made, ! host->crashGuard().records().empty() });
    };
    // The hook is shared by the whole program and refers to locals of this test. The guard clears
    // it on every way out, a failed ASSERT included, before those locals are gone.
    const juce::ScopeGuard noKeepAfter { [] { beforeWatchedPluginCall() = nullptr; } };

    juce::String error;
    auto effect = test::createAndWait (*host, idOf ("Test Gain"), error);
    made = effect != nullptr;
    ASSERT_TRUE (made) << error;
    // Exactly one: creation runs the hook once and does not prepare the plug-in on the side, which
    // would have added another.
    ASSERT_EQ (keeps.size(), 1u) << "no keep before the creation";
    EXPECT_TRUE (keeps[0].onMessageThread);
    EXPECT_FALSE (keeps[0].made);
    EXPECT_FALSE (keeps[0].guardHoldsARecord) << "kept after the creation began";

    auto* hosted = dynamic_cast<HostedPluginEffect*> (effect.get());
    ASSERT_NE (hosted, nullptr);
    hosted->prepare (48000.0, 128);
    EXPECT_EQ (keeps.size(), 2u) << "no keep before the prepare";
    // Only the load runs the hook. Reading the state does not, so the two calls in this line raise
    // the count by one, from 2 to 3.
    EXPECT_TRUE (hosted->setState (hosted->getState()));
    EXPECT_EQ (keeps.size(), 3u) << "no keep before the state load";
}

} // namespace
