// "Test Envelope": a stereo compressor's envelope alone. Its gain starts at 0 dB at every
// prepare and reset and falls towards -12 dB (x 0.25) with a time constant of 100 ms, so a
// plug-in prepared again or reset in place lets its input through about 12 dB louder for
// a while, as a released compressor or limiter does with its envelope cleared. Any block
// length; its state is its parameter "Mark".
#include "TestProcessor.h"

#include <cmath>

namespace
{
class TestEnvelopeProcessor final : public ondrel::test::TestProcessor
{
public:
    TestEnvelopeProcessor()
        : ondrel::test::TestProcessor (stereoBuses())
    {
        addParameter (mark = newMark());
    }

    const juce::String getName() const override { return "Test Envelope"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override { return mainBusesAreStereo (layouts); }

    void prepareToPlay (double rate, int) override
    {
        coefficient = (float) std::exp (-1.0 / (0.1 * juce::jmax (1000.0, rate)));
        gain = 1.0f;
    }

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
    float gain = 1.0f, coefficient = 0.9998f;
    juce::AudioParameterInt* mark = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestEnvelopeProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestEnvelopeProcessor();
}
