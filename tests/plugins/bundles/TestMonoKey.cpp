// "Test Mono Key": a stereo keyed gate and compressor with a one-channel side-chain input,
// as released compressors, gates and dynamic EQs have. Its switch "Sidechain" (on at
// start) takes the key from the side-chain input, off from its own input's mid. Each
// block the key's peak p decides: below 0.0001 the gate closes (silence, as such a gate
// gives when its side-chain input is switched off), otherwise the output is the input
// times 1 / (1 + 3p). No editor of its own. Where the environment variable
// ONDREL_TEST_MONO_KEY_QUAD is "1" when an instance is made, its side-chain input takes
// four channels only, a layout no host of stereo strips feeds.
#include "TestProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
bool quadVariant()
{
    const auto* value = std::getenv ("ONDREL_TEST_MONO_KEY_QUAD");
    return value != nullptr && juce::String (value) == "1";
}

class TestMonoKeyProcessor final : public ondrel::test::TestProcessor
{
public:
    TestMonoKeyProcessor()
        : ondrel::test::TestProcessor (BusesProperties()
                                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                           .withInput ("Sidechain", quadVariant() ? juce::AudioChannelSet::quadraphonic()
                                                                                  : juce::AudioChannelSet::mono(),
                                                       true)),
          keySet (quadVariant() ? juce::AudioChannelSet::quadraphonic() : juce::AudioChannelSet::mono())
    {
        addParameter (sidechain = new juce::AudioParameterBool ({ "sidechain", 1 }, "Sidechain", true));
    }

    const juce::String getName() const override { return "Test Mono Key"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto key = layouts.getChannelSet (true, 1);
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && (key == keySet || key.isDisabled());
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        auto main = getBusBuffer (buffer, true, 0);
        const int n = buffer.getNumSamples();
        float peak = 0.0f;

        if (sidechain->get())
        {
            const auto* keyBus = getBus (true, 1);

            if (keyBus != nullptr && keyBus->isEnabled())
            {
                auto key = getBusBuffer (buffer, true, 1);

                if (key.getNumChannels() > 0)
                    peak = key.getMagnitude (0, 0, n);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                peak = juce::jmax (peak, std::abs (0.5f * (main.getSample (0, i) + main.getSample (1, i))));
        }

        auto out = getBusBuffer (buffer, false, 0);

        if (peak < 0.0001f)
            out.clear();
        else
            out.applyGain (1.0f / (1.0f + 3.0f * peak));
    }

private:
    const juce::AudioChannelSet keySet;
    juce::AudioParameterBool* sidechain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestMonoKeyProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestMonoKeyProcessor();
}
