// "Test Prepare Hang": a stereo effect that passes its input through and does not return
// from a call while the file that the call's variable names exists (as a plug-in that
// hangs there), checking every 20 ms: its prepare with ONDREL_TEST_PREPARE_HANG, the load
// of a state with ONDREL_TEST_STATE_HANG, the making of its editor (a generic one) with
// ONDREL_TEST_EDITOR_HANG. As it begins to hang it prints "Test Prepare Hang: hangs in
// its <call>" on the standard output. Without the variable, or once the file is gone, the
// call returns at once. Its state is its parameter "Mark".
#include "TestProcessor.h"

#include <cstdio>
#include <cstdlib>

namespace
{
/** Waits while the file that `variable` names exists. */
void hangWhileGated (const char* variable, const char* call)
{
    const auto* path = std::getenv (variable);

    if (path == nullptr || *path == 0)
        return;

    const juce::File gate { juce::CharPointer_UTF8 (path) };

    if (! gate.existsAsFile())
        return;

    std::printf ("Test Prepare Hang: hangs in its %s\n", call);
    std::fflush (stdout);

    while (gate.existsAsFile())
        juce::Thread::sleep (20);
}

class TestPrepareHangProcessor final : public ondrel::test::TestProcessor
{
public:
    TestPrepareHangProcessor()
        : ondrel::test::TestProcessor (BusesProperties()
                                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (mark = newMark());
    }

    const juce::String getName() const override { return "Test Prepare Hang"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double, int) override { hangWhileGated ("ONDREL_TEST_PREPARE_HANG", "prepare"); }

    bool hasEditor() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override
    {
        hangWhileGated ("ONDREL_TEST_EDITOR_HANG", "editor");
        return new juce::GenericAudioProcessorEditor (*this);
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    /** The state is the mark, a 32-bit integer. */
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        writeMark (*mark, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        hangWhileGated ("ONDREL_TEST_STATE_HANG", "state");

        readMark (*mark, data, sizeInBytes);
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
