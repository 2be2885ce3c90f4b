// "Test Arp": a MIDI effect without any audio bus, as an arpeggiator is: every note that
// comes in goes out an octave higher as well.
#include "TestProcessor.h"

namespace
{
class TestArpProcessor final : public ondrel::test::TestProcessor
{
public:
    // Empty bus properties: the processor starts with neither an input nor an output bus.
    TestArpProcessor() : ondrel::test::TestProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "Test Arp"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        // Turns down any layout with a bus, so a host cannot add one later.
        return layouts.inputBuses.isEmpty() && layouts.outputBuses.isEmpty();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        // Collects the result apart, because adding to midi while the loop walks through it would
        // upset the iteration.
        juce::MidiBuffer out;

        for (const auto event : midi)
        {
            const auto message = event.getMessage();
            out.addEvent (message, event.samplePosition);

            // Note-offs are shifted as well, or the higher note would never end. MIDI notes stop
            // at 127: 115 gives 127 and is doubled, 116 would give 128 and goes out alone.
            if (message.isNoteOnOrOff() && message.getNoteNumber() + 12 < 128)
            {
                auto higher = message;
                higher.setNoteNumber (message.getNoteNumber() + 12);
                out.addEvent (higher, event.samplePosition);
            }
        }

        // The host reads the result from midi, so the collected events take its place.
        midi.swapWith (out);
    }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestArpProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TestArpProcessor();
}
