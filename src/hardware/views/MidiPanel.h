#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ondrel
{

//==============================================================================
/** Where the MIDI page takes its port lists from. */
struct MidiPortLists
{
    std::function<juce::Array<juce::MidiDeviceInfo>()> inputs;
    std::function<juce::Array<juce::MidiDeviceInfo>()> outputs;
};

/** The process-wide lists of the MIDI page: JUCE's ALSA inputs and outputs (none without
    the ALSA sequencer). Tests replace them; an empty function lists nothing. Message thread. */
MidiPortLists& midiPanelPorts();

/** The system's lists, as midiPanelPorts starts with. */
MidiPortLists systemMidiPortLists();

//==============================================================================
/**
    The "MIDI" page of the hardware set-up window: a toggle per MIDI input present when
    the page was made, ticked unless the input's identifier is in disabledMidiPorts; a
    click changes the set at once and calls midiPortsChangedHook. The outputs present
    are listed, read again at every paint. Message thread.
*/
class MidiPanel final : public juce::Component
{
public:
    MidiPanel();
    ~MidiPanel() override;

    /** One text the page draws, in its area. */
    struct ShownText
    {
        juce::String text;
        juce::Rectangle<int> area;
        juce::Font font;
        juce::Colour colour;
    };

    /** The headings, the "none" lines and the outputs present now, as paint draws them. */
    std::vector<ShownText> shownTexts() const;

    /** The inputs of construction time and their toggles, in the same order. */
    const juce::Array<juce::MidiDeviceInfo>& getInputs() const noexcept { return inputs; }
    juce::ToggleButton& toggle (int index) { return *toggles[(size_t) index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Array<juce::MidiDeviceInfo> inputs;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPanel)
};

} // namespace ondrel
