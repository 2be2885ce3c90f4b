// "Test Prepare Hang": a stereo effect that passes its input through and does not return
// from its prepare while the file that ONDREL_TEST_PREPARE_HANG names exists (as a
// plug-in that hangs while it is prepared), checking every 20 ms. Without the variable,
// or once the file is gone, it prepares at once. Its state is its parameter "Mark".
#include "TestProcessor.h"

#include <cstdlib>

namespace
{
class TestPrepareHangProcessor final : public ondrel::test::TestProcessor
{
public:
    TestPrepareHangProcessor()
        : ondrel::test::TestProcessor (BusesProperties()
                                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (mark = new juce::AudioParameterInt (juce::ParameterID { "mark", 1 }, "Mark", 0, 1000, 0));
    }

    const juce::String getName() const override { return "Test Prepare Hang"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double, int) override
    {
        const auto* path = std::getenv ("ONDREL_TEST_PREPARE_HANG");

        if (path == nullptr || *path == 0)
            return;

        const juce::File gate { juce::CharPointer_UTF8 (path) };

        while (gate.existsAsFile())
            juce::Thread::sleep (20);
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    /** The state is the mark, a 32-bit integer. */
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::MemoryOutputStream (destData, false).writeInt (mark->get());
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        if (data == nullptr || sizeInBytes < 4)
            return;

        juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
        *mark = juce::jlimit (0, 1000, in.readInt());
    }

private:
    juce::AudioParameterInt* mark = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPrepareHangProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestPrepareHangProcessor();
}
