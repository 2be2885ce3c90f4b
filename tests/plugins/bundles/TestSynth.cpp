// "Test Synth": a small MIDI instrument with stereo output; every held note sounds as a
// sine at the note's frequency with an amplitude of a quarter of its velocity.
#include "TestProcessor.h"

namespace
{
struct SineSound final : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class SineVoice final : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override { return dynamic_cast<SineSound*> (sound) != nullptr; }

    void startNote (int note, float velocity, juce::SynthesiserSound*, int) override
    {
        phase = 0.0;
        step = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (note) / getSampleRate();
        level = 0.25f * velocity;
    }

    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    void renderNextBlock (juce::AudioBuffer<float>& out, int start, int count) override
    {
        if (! isVoiceActive())
            return;

        for (int i = start; i < start + count; ++i)
        {
            const auto sample = level * (float) std::sin (phase);
            phase += step;
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                out.addSample (ch, i, sample);
        }
    }

private:
    double phase = 0.0, step = 0.0;
    float level = 0.0f;
};

class TestSynthProcessor final : public ondrel::test::TestProcessor
{
public:
    TestSynthProcessor()
        : ondrel::test::TestProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (int i = 0; i < 8; ++i)
            synth.addVoice (new SineVoice());
        synth.addSound (new SineSound());
    }

    const juce::String getName() const override { return "Test Synth"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double sampleRate, int) override { synth.setCurrentPlaybackSampleRate (sampleRate); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    }

    bool acceptsMidi() const override { return true; }

private:
    juce::Synthesiser synth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestSynthProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestSynthProcessor();
}
