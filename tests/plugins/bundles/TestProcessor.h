#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ondrel::test
{

/** What every test plug-in answers alike: one unnamed program, no tail, no editor, no
    MIDI, no resources and an empty state; a plug-in overrides what it does otherwise. */
class TestProcessor : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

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
