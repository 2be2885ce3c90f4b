#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel
{

/** The sync menu over these MIDI inputs: 1 internal clock, 2 MIDI Clock from all ports,
    3 + i MIDI Clock from input i, 500 MTC from all ports, 501 + i MTC from input i; the
    item of the current port text is ticked. */
juce::PopupMenu buildSyncMenu (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::String& port);

/** A sample rate in kHz as the sample-rate menu reads it: up to six significant digits
    below 100 kHz (44.1, 48), exactly one decimal from 100 kHz (192.0). */
juce::String sampleRateKhzText (double hz);

/** The sample-rate menu: item i + 1 for rate i, the rate within 0.5 Hz of `current` ticked. */
juce::PopupMenu buildSampleRateMenu (const juce::Array<double>& rates, double current);

} // namespace ondrel
