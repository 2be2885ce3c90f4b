// What a parameter view reads of a hosted plug-in beyond the framework's parameters: the
// hidden and output parameters of "Test Params", which marks them for VST3, and the
// readings it reports; a JUCE-built plug-in and one of another format.
#include "plugins/HostedParameterInfo.h"

#include "FakePluginInstance.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using Kind = HostedParameterInfo::Kind;

int indexNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (64) == name)
            return i;
    return -1;
}

/** One block of the plug-in on a stereo signal of this level. */
void processLevel (juce::AudioPluginInstance& plugin, float level)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, 256);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

class HostedParameterInfoTest : public test::TempHomeTest
{
};

TEST_F (HostedParameterInfoTest, TestParamsHidesItsMidiMappingAndProgramAndReportsItsPeakAsAnOutput)
{
    auto plugin = test::loadTestPlugin (test::builtTestBundle ("Test Params"));
    ASSERT_NE (plugin, nullptr);
    EXPECT_FALSE (plugin->hasEditor());
    ASSERT_EQ (plugin->getParameters().size(), 20) << "the framework hands on every parameter, hidden ones too";

    const HostedParameterInfo info (*plugin);
    EXPECT_TRUE (info.readFromController());

    struct Row { const char* name; Kind kind; };
    const Row rows[] = { { "Level", Kind::control },          { "Mode", Kind::control },    { "MIDI CC 0", Kind::hidden },
                         { "MIDI CC 15", Kind::hidden },      { "Current Program", Kind::hidden },
                         { "Peak", Kind::output } };

    for (const auto& row : rows)
    {
        const int index = indexNamed (*plugin, row.name);
        ASSERT_GE (index, 0) << row.name;
        EXPECT_EQ (info.kindOf (index), row.kind) << row.name;
    }

    int hidden = 0;
    for (int i = 0; i < plugin->getParameters().size(); ++i)
        hidden += info.kindOf (i) == Kind::hidden ? 1 : 0;
    EXPECT_EQ (hidden, 17);
    EXPECT_EQ (info.kindOf (-1), Kind::hidden);
    EXPECT_EQ (info.kindOf (20), Kind::hidden);

    // The plug-in's reading reaches its controller after a block; the framework's own
    // parameter never follows it.
    const int peak = indexNamed (*plugin, "Peak");
    plugin->prepareToPlay (48000.0, 256);

    struct Reading { float in; float level; const char* shown; };
    for (const auto& reading : { Reading { 0.4f, 0.5f, "0.40" }, Reading { 0.8f, 0.25f, "0.40" }, Reading { 0.3f, 0.5f, "0.30" } })
    {
        plugin->getParameters()[indexNamed (*plugin, "Level")]->setValueNotifyingHost (reading.level);
        processLevel (*plugin, reading.in);   // takes the level
        processLevel (*plugin, reading.in);
        const auto expected = (double) reading.in * 2.0 * reading.level;
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return std::abs (info.currentValue (peak) - expected) < 1.0e-4; }, 3000))
            << reading.in << " " << info.currentValue (peak);
        EXPECT_EQ (info.textOf (peak, info.currentValue (peak)), reading.shown);
    }
    EXPECT_EQ (plugin->getParameters()[peak]->getValue(), 0.0f);

    // A control's text is the plug-in's own.
    const int mode = indexNamed (*plugin, "Mode");
    EXPECT_EQ (info.textOf (mode, 0.5), "Warm");
    plugin->releaseResources();
}

TEST_F (HostedParameterInfoTest, AJuceBuiltPlugInAndOneOfAnotherFormatShowEveryParameterAndMetersAsOutputs)
{
    // "Test Gain" has an edit controller of its own class, which lists nothing until the
    // framework connects it: every parameter is a control.
    auto gain = test::loadTestPlugin (test::builtTestBundle ("Test Gain"));
    ASSERT_NE (gain, nullptr);
    const HostedParameterInfo gainInfo (*gain);
    EXPECT_FALSE (gainInfo.readFromController());
    ASSERT_GT (gain->getParameters().size(), 0);
    for (int i = 0; i < gain->getParameters().size(); ++i)
        EXPECT_EQ (gainInfo.kindOf (i), Kind::control) << gain->getParameters()[i]->getName (64);

    // A plug-in of another format: its meters by the framework's category.
    auto fake = test::FakePluginInstance::stereoEffect();
    juce::AudioProcessor& processor = *fake;
    processor.addParameter (new juce::AudioParameterFloat ({ "drive", 1 }, "Drive", 0.0f, 1.0f, 0.3f));
    processor.addParameter (new juce::AudioParameterFloat (
        { "out", 1 }, "Level Out", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withCategory (juce::AudioProcessorParameter::outputMeter)));
    const HostedParameterInfo fakeInfo (*fake);
    EXPECT_FALSE (fakeInfo.readFromController());
    EXPECT_EQ (fakeInfo.kindOf (0), Kind::control);
    EXPECT_EQ (fakeInfo.kindOf (1), Kind::output);
    fake->getParameters()[1]->setValueNotifyingHost (0.25f);
    EXPECT_DOUBLE_EQ (fakeInfo.currentValue (1), 0.25);
    EXPECT_EQ (fakeInfo.textOf (1, 0.25), fake->getParameters()[1]->getText (0.25f, 64));
}

} // namespace
