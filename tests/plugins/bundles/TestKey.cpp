// "Test Key": a stereo effect with a stereo side-chain input whose key it writes to its
// output (silence while the side-chain bus is switched off). No editor of its own.
#include "TestProcessor.h"

namespace
{
// The parameterless effect keeps no state between blocks: each output block is made from the key
// channels of the same buffer.
class TestKeyProcessor final : public ondrel::test::TestProcessor
{
public:
    TestKeyProcessor()
        : ondrel::test::TestProcessor (BusesProperties()
                                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                           .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Test Key"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        // Input bus 1 is the side-chain. A disabled set is accepted next to stereo, so a host may
        // switch the key off while the main buses stay stereo.
        const auto key = layouts.getChannelSet (true, 1);
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && (key == juce::AudioChannelSet::stereo() || key.isDisabled());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // JUCE lays the main input and the output over the same channels, 0 and 1, with the key
        // behind them in 2 and 3, so copying the key forward overwrites no key sample still to be
        // read.
        auto out = getBusBuffer (buffer, false, 0);
        const auto* keyBus = getBus (true, 1);

        if (keyBus == nullptr || ! keyBus->isEnabled())
        {
            // Without this clear the main input, which is already in these channels, would be
            // heard as the output.
            out.clear();
            return;
        }

        auto key = getBusBuffer (buffer, true, 1);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
        {
            if (ch < key.getNumChannels())
                out.copyFrom (ch, 0, key, ch, 0, out.getNumSamples());
            else
                out.clear (ch, 0, out.getNumSamples());
        }
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestKeyProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestKeyProcessor();
}
