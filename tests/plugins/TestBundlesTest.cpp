// The test plug-ins themselves, loaded through the framework's VST3 hosting: the
// switches the plug-in tests rely on work across the plug-in boundary.
#include "MessageLoop.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace
{
using namespace ondrel;

class TestBundles : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        // Test Envelope and Test Thread Log are not among testBundleNames(), so the list is
        // spelled out.
        for (const auto& bundle : test::installTestBundles (test::userVst3Folder(), { "Test Gain", "Test Key", "Test Synth", "Test Envelope", "Test Thread Log" }))
            bundles.set (bundle.getFileNameWithoutExtension(), bundle.getFullPathName());
    }

    // Null when the bundle does not hold exactly one plug-in or no instance can be made, so
    // callers assert on the result before using it.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& name)
    {
        return test::loadTestPlugin (juce::File (bundles[name]), rate, block);
    }

    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& p, const juce::String& name)
    {
        return test::findParameter (p, name);
    }

    // The value is the normalised one, 0 to 1. A failed ASSERT leaves only this helper, so the
    // calling test is marked as failed but carries on.
    static void setValue (juce::AudioPluginInstance& p, const juce::String& name, float normalised)
    {
        auto* param = parameter (p, name);
        ASSERT_NE (param, nullptr) << name;
        param->setValueNotifyingHost (normalised);
    }

    juce::HashMap<juce::String, juce::String> bundles;
    // At this rate one block of 256 samples lasts about 5.3 ms.
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;
};

TEST_F (TestBundles, TestGainScalesDelaysAndKeepsItsGainAsState)
{
    auto gain = load ("Test Gain");
    ASSERT_NE (gain, nullptr);
    for (const auto* name : { "Gain", "Latency", "Fault", "Editor Size" })
        EXPECT_NE (parameter (*gain, name), nullptr) << name;
    EXPECT_EQ (gain->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (gain->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (gain->hasEditor());

    // Both parameters map linearly from 0: a normalised 1 means a factor of 4 for the gain and
    // 4096 samples for the latency.
    setValue (*gain, "Gain", 0.5f / 4.0f);            // a factor of 0.5
    setValue (*gain, "Latency", 100.0f / 4096.0f);    // 100 samples
    gain->prepareToPlay (rate, block);
    // The new latency reaches the host side through the message loop. The result is not used,
    // because the check below also prints the value found.
    test::runMessageLoopUntil ([&] { return gain->getLatencySamples() == 100; }, 5000);
    EXPECT_EQ (gain->getLatencySamples(), 100);

    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    // A single 1.0 at sample 0 shows delay and gain at once: it must come out at sample 100 as
    // 0.5.
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    gain->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 100), 0.5f);
    // Covers samples 0 to 99, so nothing may sound ahead of the delayed impulse.
    EXPECT_FLOAT_EQ (buffer.getMagnitude (0, 0, 100), 0.0f);

    // The state is the gain; another instance takes it back.
    juce::MemoryBlock state;
    gain->getStateInformation (state);
    auto other = load ("Test Gain");
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData(), (int) state.getSize());
    // 0.125 is the normalised 0.5 / 4 set on the first instance; the tolerance allows for rounding
    // on the way through the state.
    EXPECT_NEAR (parameter (*other, "Gain")->getValue(), 0.125f, 1.0e-4f);
    gain->releaseResources();
}

TEST_F (TestBundles, TestGainWritesNanOrThrowsWhenAskedTo)
{
    auto gain = load ("Test Gain");
    ASSERT_NE (gain, nullptr);
    gain->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    setValue (*gain, "Fault", 0.5f);   // "NaN"
    // The input is silence, so a NaN in the output can only come from the plug-in.
    buffer.clear();
    gain->processBlock (buffer, midi);
    EXPECT_TRUE (std::isnan (buffer.getSample (0, 10)));

    setValue (*gain, "Fault", 1.0f);   // "Throw"
    // The block before left NaN in the buffer, so it is cleared again.
    buffer.clear();
    EXPECT_ANY_THROW (gain->processBlock (buffer, midi));

    // The instance that has just thrown must work again once the fault is off: silence in, silence
    // out.
    setValue (*gain, "Fault", 0.0f);
    buffer.clear();
    gain->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getMagnitude (0, block), 0.0f);
    gain->releaseResources();
}

TEST_F (TestBundles, TestGainIsMonoOnlyWhenTheEnvironmentSaysSo)
{
    // Has to stand before the load, because the channel counts are checked on the instance as it
    // was made.
    const test::ScopedMonoTestGain mono;
    auto gain = load ("Test Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (gain->getMainBusNumOutputChannels(), 1);
}

/** Sets an environment variable for its lifetime. */
struct ScopedVariable
{
    // Keeps the pointer and not a copy of the name, so the text must outlive the object; a string
    // literal does.
    ScopedVariable (const char* nameIn, const juce::String& value) : name (nameIn) { ::setenv (name, value.toRawUTF8(), 1); }
    // Removes the variable instead of restoring an earlier value, so after two nested objects of
    // the same name it is unset.
    ~ScopedVariable() { ::unsetenv (name); }
    const char* name;
};

/** Output level of one block of 0.5 through the plug-in, as a factor. */
float levelOfOneBlock (juce::AudioPluginInstance& plugin, int block)
{
    juce::AudioBuffer<float> buffer (2, block);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, block);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    // Reads the last sample of the second channel, which leaves a gain change the whole block to
    // settle. An output of 0.125 gives 0.125 / 0.5 = 0.25.
    return buffer.getSample (1, block - 1) / 0.5f;
}

TEST_F (TestBundles, TestGainTakesAGainIntoItsSoundOnlyWhilePreparedWhenTheEnvironmentSaysSo)
{
    // A state of a gain of 0.25: a plain instance plays it whenever it came, the variant
    // only when it came while prepared; its parameter and state say 0.25 either way.
    juce::MemoryBlock quarter;
    {
        // This instance serves only to write the state; it is gone at the end of the block and the
        // bytes stay.
        auto source = load ("Test Gain");
        ASSERT_NE (source, nullptr);
        setValue (*source, "Gain", 0.25f / 4.0f);
        source->getStateInformation (quarter);
    }

    for (const bool variant : { false, true })
    {
        // Held by pointer so that only the variant round sets the variable. It is declared ahead
        // of the instances, so it outlives them and is removed before the next round.
        std::unique_ptr<ScopedVariable> whenPrepared;
        if (variant)
            whenPrepared = std::make_unique<ScopedVariable> ("ONDREL_TEST_GAIN_WHEN_PREPARED", "1");

        auto before = load ("Test Gain");
        ASSERT_NE (before, nullptr);
        before->setStateInformation (quarter.getData(), (int) quarter.getSize());
        before->prepareToPlay (rate, block);
        EXPECT_NEAR (parameter (*before, "Gain")->getValue(), 0.25f / 4.0f, 1.0e-4f);
        // The variant plays at a factor of 1 here although its parameter already reads 0.0625,
        // which is 0.25 / 4.
        EXPECT_FLOAT_EQ (levelOfOneBlock (*before, block), variant ? 1.0f : 0.25f) << "state before the prepare, variant " << variant;

        auto after = load ("Test Gain");
        ASSERT_NE (after, nullptr);
        after->prepareToPlay (rate, block);
        after->setStateInformation (quarter.getData(), (int) quarter.getSize());
        // Gives a state set on a prepared instance 100 ms of message loop to take effect before
        // the sound is measured.
        test::runMessageLoopFor (100);
        EXPECT_FLOAT_EQ (levelOfOneBlock (*after, block), 0.25f) << "state after the prepare, variant " << variant;

        // A prepare again keeps what it took; a gain given while released is not taken.
        after->releaseResources();
        // Set between release and prepare: the plain instance then plays 0.5, while the variant
        // stays at the 0.25 it took while prepared.
        setValue (*after, "Gain", 0.5f / 4.0f);
        after->prepareToPlay (rate, block);
        EXPECT_FLOAT_EQ (levelOfOneBlock (*after, block), variant ? 0.25f : 0.5f) << "variant " << variant;
        before->releaseResources();
        after->releaseResources();
    }
}

TEST_F (TestBundles, TestEnvelopeMovesItsMotionTwentyTimesASecondThroughTheHostWhilePreparedWhenTheEnvironmentSaysSo)
{
    // Counts what the plug-in reports to its host. The calls may come from a thread other than the
    // test's, so the counts are atomic.
    struct Counter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // Only the watched parameter counts as a change, while gestures are counted for every
            // parameter.
            if (index != watched)
                return;

            ++changes;
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++onMessageThread;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        // Matches no parameter until it is set; that happens before the listener is added, so a
        // plain int is enough.
        int watched = -1;
        std::atomic<int> changes { 0 }, gestures { 0 }, onMessageThread { 0 };
    };

    for (const bool variant : { false, true })
    {
        std::unique_ptr<ScopedVariable> moves;
        if (variant)
            moves = std::make_unique<ScopedVariable> ("ONDREL_TEST_ENVELOPE_MOVES", "1");

        auto envelope = load ("Test Envelope");
        ASSERT_NE (envelope, nullptr);
        auto* motion = parameter (*envelope, "Motion");
        ASSERT_NE (motion, nullptr);
        Counter counter;
        counter.watched = motion->getParameterIndex();
        envelope->addListener (&counter);

        // At twenty moves a second these 300 ms would show about six, if it moved without being
        // prepared.
        test::runMessageLoopFor (300);
        EXPECT_EQ (counter.changes.load(), 0) << "moved before its prepare, variant " << variant;

        envelope->prepareToPlay (rate, block);
        test::runMessageLoopFor (1000);
        const int moved = counter.changes.load();
        envelope->releaseResources();

        if (variant)
        {
            // One second should bring 20 moves; five either way allow for an uneven timer.
            EXPECT_GE (moved, 15);
            EXPECT_LE (moved, 25);
        }
        else
        {
            EXPECT_EQ (moved, 0);
        }

        // Without its editor open, a JUCE plug-in's timers run on a thread of its own.
        EXPECT_EQ (counter.gestures.load(), 0) << "its own moves are not gestures";
        EXPECT_EQ (counter.onMessageThread.load(), 0) << "its own moves came on the host's message thread";
        // Another 300 ms, time for about six moves if the release had not stopped them.
        test::runMessageLoopFor (300);
        EXPECT_EQ (counter.changes.load(), moved) << "moved after its release, variant " << variant;
        // The counter dies at the end of this round, before the plug-in does, so it must be taken
        // off the list first.
        envelope->removeListener (&counter);
    }
}

TEST_F (TestBundles, EveryInstanceAfterTheFirstInTheProcessTakesTheSlowMakeTimeAndEachIsLogged)
{
    // Lies in the temp home, so the log holds only what this test loads.
    const auto log = tempHome.home().getChildFile ("made.log");
    const ScopedVariable made ("ONDREL_TEST_MADE_LOG", log.getFullPathName());
    const ScopedVariable slow ("ONDREL_TEST_SLOW_MAKE_MS", "700");
    // Loads a plug-in and reports the milliseconds through took. The unsigned difference stays
    // right when the counter wraps: from 4294967290 to 10 gives 16.
    const auto timedLoad = [this] (const juce::String& name, juce::uint32& took)
    {
        const auto start = juce::Time::getMillisecondCounter();
        auto plugin = load (name);
        took = juce::Time::getMillisecondCounter() - start;
        return plugin;
    };

    // (Whether the first load is slow depends on what the host made of the module before:
    // its own look at it and the tests before this one count.)
    for (const auto* name : { "Test Thread Log", "Test Envelope", "Test Gain" })
    {
        // The time of the first load is taken but not checked, for the reason given above.
        juce::uint32 first = 0, second = 0, again = 0;
        {
            auto one = timedLoad (name, first);
            ASSERT_NE (one, nullptr) << name;
            auto two = timedLoad (name, second);
            ASSERT_NE (two, nullptr) << name;
        }
        // Both earlier instances are gone by now, so a slow load here shows that the process
        // remembers them and does not just count living ones.
        auto three = timedLoad (name, again);
        ASSERT_NE (three, nullptr) << name;

        EXPECT_GE (second, 700u) << name << ": the second beside the first";
        EXPECT_GE (again, 700u) << name << ": another after both went";
        // Looks for a whole line equal to the name, not for a part of one.
        EXPECT_TRUE (juce::StringArray::fromLines (log.loadFileAsString()).contains (name));
    }

    // Without the slow time set, none waits.
    const ScopedVariable fast ("ONDREL_TEST_SLOW_MAKE_MS", "0");
    juce::uint32 quick = 0;
    auto four = timedLoad ("Test Gain", quick);
    ASSERT_NE (four, nullptr);
    // The limit lies below the 700 ms set before, so a load that still waited would fail.
    EXPECT_LT (quick, 600u);
}

TEST_F (TestBundles, TestKeyWritesItsSideChainKeyToItsOutput)
{
    auto key = load ("Test Key");
    ASSERT_NE (key, nullptr);
    // Input bus 0 is the main input and bus 1 the side chain.
    ASSERT_EQ (key->getBusCount (true), 2);
    EXPECT_EQ (key->getBus (true, 1)->getNumberOfChannels(), 2);
    EXPECT_FALSE (key->hasEditor());

    // Makes sure the side chain is switched on; the bus layout has to be settled before the
    // prepare.
    key->enableAllBuses();
    key->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (4, block);
    // Channels 0 and 1 carry the main input at 0.1, channels 2 and 3 the key at 0.7, so the output
    // level tells which of them was written.
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch < 2 ? 0.1f : 0.7f, block);
    juce::MidiBuffer midi;
    key->processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 0.7f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 5), 0.7f);
    key->releaseResources();
}

TEST_F (TestBundles, TestSynthPlaysASineForANote)
{
    auto synth = load ("Test Synth");
    ASSERT_NE (synth, nullptr);
    EXPECT_TRUE (synth->acceptsMidi());
    EXPECT_EQ (synth->getTotalNumInputChannels(), 0);
    EXPECT_EQ (synth->getMainBusNumOutputChannels(), 2);

    synth->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);

    // 0.1 s of A4 (440 Hz): about 88 sign changes, peaks of a quarter.
    int crossings = 0;
    float peak = 0.0f, last = 0.0f;
    // 4800 samples are wanted; whole blocks make it 19 × 256 = 4864, which adds about one crossing
    // and stays within the tolerance.
    for (int done = 0; done < (int) rate / 10; done += block)
    {
        buffer.clear();
        synth->processBlock (buffer, midi);
        // The note-on may go in once only; left in the buffer, it would start the note again with
        // each block.
        midi.clear();
        for (int i = 0; i < block; ++i)
        {
            const auto s = buffer.getSample (0, i);
            // Zero counts as positive, so the starting value of last adds no crossing when the
            // first sample is 0.
            if ((s >= 0.0f) != (last >= 0.0f))
                ++crossings;
            last = s;
            peak = std::max (peak, std::abs (s));
        }
        EXPECT_FLOAT_EQ (buffer.getSample (1, 17), buffer.getSample (0, 17));
    }
    // Two sign changes per cycle: 440 × 2 × 0.1 = 88.
    EXPECT_NEAR (crossings, 88, 4);
    EXPECT_NEAR (peak, 0.25f, 0.01f);
    synth->releaseResources();
}

} // namespace
