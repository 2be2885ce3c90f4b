// "Test Gain": a stereo effect for the plug-in tests (mono-only when the environment
// variable ONDREL_TEST_GAIN_MONO is "1" where an instance is made). Where
// ONDREL_TEST_GAIN_WHEN_PREPARED is "1" when an instance is made, its processing takes a
// gain only when it arrives while the plug-in is prepared, as a released plug-in whose
// engine exists only while active: a gain (or state) given before its first prepare stays
// in the parameter, its state and its editor, and the sound stays at the gain it had then
// (1: the bare input).
//   "gain"       linear factor 0 to 4 (default 1); the plug-in's state is this value
//   "latency"    0 to 4096 samples: the output is delayed by as much and the delay is
//                reported with setLatencySamples
//   "fault"      "None", "NaN" (processBlock writes NaN) or "Throw" (processBlock throws)
//   "editorSize" "400x300", "600x300", "80x40" or "160x300": the size of its own editor
// Its editor is one knob for the gain: a notch of the wheel anywhere on it turns the gain
// by 1/20 of its range, without a gesture, as many released plug-ins' knobs do.
#include "TestProcessor.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int maxLatency = 4096;

bool environmentSaysYes (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr && std::strcmp (value, "1") == 0;
}

bool monoVariant()
{
    return environmentSaysYes ("ONDREL_TEST_GAIN_MONO");
}

//==============================================================================
class TestGainEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    TestGainEditor (juce::AudioProcessor& p, juce::AudioParameterChoice& sizeIn, juce::AudioParameterFloat& gainIn)
        : juce::AudioProcessorEditor (p), sizeParam (sizeIn), gainParam (gainIn)
    {
        setResizable (false, false);
        applySize();
        startTimerHz (30);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff204060));
        g.setColour (juce::Colours::white);
        g.drawText ("Test Gain", getLocalBounds(), juce::Justification::centred);
    }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        const float step = wheel.deltaY > 0.0f ? 0.05f : (wheel.deltaY < 0.0f ? -0.05f : 0.0f);
        auto& param = static_cast<juce::AudioProcessorParameter&> (gainParam);
        param.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, param.getValue() + step));
    }

private:
    void timerCallback() override { applySize(); }

    void applySize()
    {
        static const int sizes[][2] = { { 400, 300 }, { 600, 300 }, { 80, 40 }, { 160, 300 } };
        const auto& size = sizes[juce::jlimit (0, 3, sizeParam.getIndex())];
        if (getWidth() != size[0] || getHeight() != size[1])
            setSize (size[0], size[1]);
    }

    juce::AudioParameterChoice& sizeParam;
    juce::AudioParameterFloat& gainParam;
};

//==============================================================================
class TestGainProcessor final : public ondrel::test::TestProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    TestGainProcessor() : TestGainProcessor (monoVariant()) {}

    explicit TestGainProcessor (bool monoIn)
        : ondrel::test::TestProcessor (busesFor (monoIn)), mono (monoIn),
          takesGainOnlyWhenPrepared (environmentSaysYes ("ONDREL_TEST_GAIN_WHEN_PREPARED"))
    {
        ondrel::test::noteInstanceMade ("Test Gain");
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 4.0f, 1.0f));
        addParameter (latency = new juce::AudioParameterInt (juce::ParameterID { "latency", 1 }, "Latency", 0, maxLatency, 0));
        addParameter (fault = new juce::AudioParameterChoice (juce::ParameterID { "fault", 1 }, "Fault",
                                                              juce::StringArray { "None", "NaN", "Throw" }, 0));
        addParameter (editorSize = new juce::AudioParameterChoice (juce::ParameterID { "editorSize", 1 }, "Editor Size",
                                                                   juce::StringArray { "400x300", "600x300", "80x40", "160x300" }, 0));

        // The latency is reported as soon as the parameter changes, so that a host asking
        // before or after its next block hears the same.
        latency->addListener (this);
        gain->addListener (this);
    }

    ~TestGainProcessor() override
    {
        gain->removeListener (this);
        latency->removeListener (this);
    }

    const juce::String getName() const override { return "Test Gain"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto wanted = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        return layouts.getMainInputChannelSet() == wanted && layouts.getMainOutputChannelSet() == wanted;
    }

    void prepareToPlay (double, int) override
    {
        active.store (true);
        delayLines.assign ((size_t) getTotalNumOutputChannels(), std::vector<float> (maxLatency + 1, 0.0f));
        writePos = 0;
        activeLatency = latency->get();
        setLatencySamples (activeLatency);
    }

    void releaseResources() override { active.store (false); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::ScopedNoDenormals noDenormals;

        if (fault->getIndex() == 2)
            throw std::runtime_error ("Test Gain was asked to throw");

        if (fault->getIndex() == 1)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), std::numeric_limits<float>::quiet_NaN(),
                                                   buffer.getNumSamples());
            return;
        }

        const int wantedLatency = latency->get();
        if (wantedLatency != activeLatency)
        {
            activeLatency = wantedLatency;
            for (auto& line : delayLines)
                std::fill (line.begin(), line.end(), 0.0f);
        }

        const float g = takesGainOnlyWhenPrepared ? appliedGain.load() : gain->get();
        const int channels = juce::jmin (buffer.getNumChannels(), (int) delayLines.size());
        const int size = maxLatency + 1;
        int pos = writePos;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            auto& line = delayLines[(size_t) ch];
            pos = writePos;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                line[(size_t) pos] = data[i];
                data[i] = g * line[(size_t) ((pos - activeLatency + size) % size)];
                pos = (pos + 1) % size;
            }
        }
        writePos = pos;
    }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new TestGainEditor (*this, *editorSize, *gain); }

    /** The state is the gain value, a 32-bit float. */
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::MemoryOutputStream (destData, false).writeFloat (gain->get());
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        if (data == nullptr || sizeInBytes < 4)
            return;

        juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
        const auto value = in.readFloat();
        if (std::isfinite (value))
            *gain = juce::jlimit (0.0f, 4.0f, value);
    }

private:
    void parameterValueChanged (int index, float) override
    {
        if (index == gain->getParameterIndex())
        {
            if (active.load())
                appliedGain.store (gain->get());
            return;
        }

        setLatencySamples (latency->get());
    }
    void parameterGestureChanged (int, bool) override {}

    static BusesProperties busesFor (bool mono)
    {
        const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        return BusesProperties().withInput ("Input", set, true).withOutput ("Output", set, true);
    }

    const bool mono;
    const bool takesGainOnlyWhenPrepared;
    std::atomic<bool> active { false };
    std::atomic<float> appliedGain { 1.0f };
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterInt* latency = nullptr;
    juce::AudioParameterChoice* fault = nullptr;
    juce::AudioParameterChoice* editorSize = nullptr;

    std::vector<std::vector<float>> delayLines;
    int writePos = 0;
    int activeLatency = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestGainProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestGainProcessor();
}
