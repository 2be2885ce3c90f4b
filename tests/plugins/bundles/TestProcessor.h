#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ondrel::test
{

/** The instances of this plug-in (this module) that exist in the process. */
inline std::atomic<int>& liveInstances()
{
    static std::atomic<int> count { 0 };
    return count;
}

/** The instances of this plug-in (this module) made in the process so far. */
inline std::atomic<int>& instancesMade()
{
    static std::atomic<int> count { 0 };
    return count;
}

/** Where an instance is made, as a released plug-in that checks its licence or loads its
    resources each time: when the environment variable ONDREL_TEST_MADE_LOG names a file,
    each instance adds a line "<name>" to it, and when ONDREL_TEST_SLOW_MAKE_MS is set
    too, every instance of the same plug-in made in the process after the first (the
    host's own look at the module counts) takes that many milliseconds first. Nothing
    without the log. Call it from the constructor. */
inline void noteInstanceMade (const juce::String& name)
{
    const auto* log = std::getenv ("ONDREL_TEST_MADE_LOG");
    if (log == nullptr || *log == 0)
        return;

    if (const auto* slow = std::getenv ("ONDREL_TEST_SLOW_MAKE_MS"); slow != nullptr && instancesMade().load() > 1)
        juce::Thread::sleep (std::atoi (slow));

    const juce::File file (juce::String::fromUTF8 (log, (int) std::strlen (log)));
    file.appendText (name + "\n", false, false, "\n");
}

/** What every test plug-in answers alike: one unnamed program, no tail, no editor, no
    MIDI, no resources and an empty state; a plug-in overrides what it does otherwise. */
class TestProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    ~TestProcessor() override { liveInstances().fetch_sub (1); }

    /** One stereo input and one stereo output, both enabled. */
    static BusesProperties stereoBuses()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    /** Whether both main buses are stereo. */
    static bool mainBusesAreStereo (const BusesLayout& layouts)
    {
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    /** Counts this instance among the live ones from its construction on. */
    struct Live
    {
        Live() noexcept
        {
            liveInstances().fetch_add (1);
            instancesMade().fetch_add (1);
        }
    } live;

public:
    /** A parameter "Mark" (0-1000), the whole state of the plug-ins that keep one. */
    static juce::AudioParameterInt* newMark()
    {
        return new juce::AudioParameterInt (juce::ParameterID { "mark", 1 }, "Mark", 0, 1000, 0);
    }

    /** The mark as the state: a 32-bit integer. */
    static void writeMark (const juce::AudioParameterInt& mark, juce::MemoryBlock& destData)
    {
        juce::MemoryOutputStream (destData, false).writeInt (mark.get());
    }

    /** The mark from a state writeMark made; a state too short changes nothing. */
    static void readMark (juce::AudioParameterInt& mark, const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes < 4)
            return;

        juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
        mark = juce::jlimit (0, 1000, in.readInt());
    }
};

} // namespace ondrel::test
