// "Test Envelope": a stereo compressor's envelope alone. Its gain starts at 0 dB at every
// prepare and reset and falls towards -12 dB (x 0.25) with a time constant of 100 ms, so a
// plug-in prepared again or reset in place lets its input through about 12 dB louder for
// a while, as a released compressor or limiter does with its envelope cleared. Any block
// length; its state is its parameter "Mark". Where ONDREL_TEST_ENVELOPE_MOVES is "1" when an
// instance is made, its own modulator moves its parameter "Motion" (which the sound does
// not follow) 20 times a second while it is prepared, through the host as a plug-in's
// own automation or LFO display does: from its own timer, told to the host as the value
// changing, without a gesture.
#include "TestProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
bool movesItself()
{
    const auto* value = std::getenv ("ONDREL_TEST_ENVELOPE_MOVES");
    return value != nullptr && std::strcmp (value, "1") == 0;
}

class TestEnvelopeProcessor final : public ondrel::test::TestProcessor, private juce::Timer
{
public:
    TestEnvelopeProcessor()
        : ondrel::test::TestProcessor (stereoBuses()), moves (movesItself())
    {
        ondrel::test::noteInstanceMade ("Test Envelope");
        addParameter (mark = newMark());
        addParameter (motion = new juce::AudioParameterFloat (juce::ParameterID { "motion", 1 }, "Motion", 0.0f, 1.0f, 0.0f));
    }

    ~TestEnvelopeProcessor() override { stopMoving(); }

    const juce::String getName() const override { return "Test Envelope"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return mainBusesAreStereo (layouts); }

    void prepareToPlay (double rate, int) override
    {
        coefficient = (float) std::exp (-1.0 / (0.1 * juce::jmax (1000.0, rate)));
        gain = 1.0f;

        if (moves)
            startTimerHz (20);
    }

    void releaseResources() override { stopMoving(); }

    void reset() override { gain = 1.0f; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        constexpr float floor = 0.25f;
        const int n = buffer.getNumSamples();
        auto* l = buffer.getWritePointer (0);
        auto* r = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : l;

        for (int i = 0; i < n; ++i)
        {
            gain = floor + (gain - floor) * coefficient;
            l[i] *= gain;

            if (r != l)
                r[i] *= gain;
        }
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        writeMark (*mark, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        readMark (*mark, data, sizeInBytes);
    }

private:
    /** One step of the modulator, on the plug-in's own message thread. */
    void timerCallback() override
    {
        const std::lock_guard<std::mutex> moving (movingLock);
        auto& value = static_cast<juce::AudioProcessorParameter&> (*motion);
        const float next = value.getValue() + 0.05f;
        value.setValueNotifyingHost (next > 1.0f ? 0.0f : next);
    }

    /** No step after this returns (one under way ends first). */
    void stopMoving()
    {
        stopTimer();
        const std::lock_guard<std::mutex> moving (movingLock);
    }

    const bool moves;
    std::mutex movingLock;
    float gain = 1.0f, coefficient = 0.9998f;
    juce::AudioParameterInt* mark = nullptr;
    juce::AudioParameterFloat* motion = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestEnvelopeProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestEnvelopeProcessor();
}
