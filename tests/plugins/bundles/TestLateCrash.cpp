// "Test Late Crash": a stereo effect that passes its input through and ends the process
// with a segmentation fault in its process call: in the block that makes "blocks" blocks
// since its last prepare (0, the default, never). Its state is that number.
#include "TestProcessor.h"

namespace
{
class TestLateCrashProcessor final : public ondrel::test::TestProcessor
{
public:
    TestLateCrashProcessor()
        : ondrel::test::TestProcessor (BusesProperties()
                                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (blocks = new juce::AudioParameterInt (juce::ParameterID { "blocks", 1 }, "Blocks", 0, 100000, 0));
    }

    const juce::String getName() const override { return "Test Late Crash"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double, int) override { processed = 0; }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        // Exactly at the count: lowering the number later does not end a running process.
        if (++processed == blocks->get())
            *static_cast<volatile int*> (nowhere) = 1;
    }

    /** The state is the number of blocks, a 32-bit integer. */
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::MemoryOutputStream (destData, false).writeInt (blocks->get());
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        if (data == nullptr || sizeInBytes < 4)
            return;

        juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
        *blocks = juce::jlimit (0, 100000, in.readInt());
    }

private:
    static inline void* volatile nowhere = nullptr;
    juce::AudioParameterInt* blocks = nullptr;
    int processed = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestLateCrashProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestLateCrashProcessor();
}
