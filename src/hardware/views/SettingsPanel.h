#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    The "Settings" page of the hardware set-up window: the open device's sample rate,
    buffer size and the input and output channels in use, applied at once through the
    device manager, the default Master output, and the round trip that results. The
    page keeps nothing of its own: `refresh` fills it from the device manager, which the
    window calls whenever the manager changes. Message thread.

    Item ids: the rate and buffer boxes count the device's values from 1; the channel
    boxes have 1 for all channels and 2, 3, ... for "First N"; the master box's ids are
    output destination ids.
*/
class SettingsPanel final : public juce::Component
{
public:
    /** `deviceName` gives the joined names of a set-up of several devices, or empty;
        `store` keeps the default Master output in the settings (may be empty). */
    SettingsPanel (juce::AudioDeviceManager& manager, std::function<juce::String()> deviceName, std::function<void()> store);
    ~SettingsPanel() override;

    /** Fills the boxes and texts from the open device (or "No audio device"). */
    void refresh();

    /** Hands the four device choices to the device manager as the chosen set-up, then refreshes. */
    void applyToDevice();

    juce::ComboBox& rateBox() noexcept { return rate; }
    juce::ComboBox& bufferBox() noexcept { return buffer; }
    juce::ComboBox& inputsBox() noexcept { return inputs; }
    juce::ComboBox& outputsBox() noexcept { return outputs; }
    juce::ComboBox& masterBox() noexcept { return master; }
    const juce::String& deviceTitle() const noexcept { return title; }
    const juce::String& latencyText() const noexcept { return latency; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The all-channels item, "First g" for each candidate below `total`, and "First
        current" when the set-up uses a count that is no candidate; selects `current`'s item. */
    void fillChannelBox (juce::ComboBox& box, int total, int current);

    juce::AudioDeviceManager& deviceManager;
    std::function<juce::String()> deviceNameFunction;
    juce::ComboBox rate, buffer, inputs, outputs, master;
    std::function<void()> storeFunction;
    juce::String title, latency;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

} // namespace ondrel
