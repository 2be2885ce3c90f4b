/*
 * Shows the open audio device's set-up in combo boxes and hands the user's choices back to JUCE's
 * device manager. `refresh` reads the manager and rebuilds the boxes and texts; a change in one of
 * the four device boxes runs `applyToDevice`, which reads all four back, sets up the device and
 * refreshes again. The `updating` flag, set while `refresh` runs, keeps the box callbacks from
 * acting on its own changes. The master box takes another path: it writes the default Master
 * output and calls the store function without touching the device. Item ids are positions in the
 * device's lists, so both directions must count them alike.
 */
#include "hardware/views/SettingsPanel.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/RoutingIds.h"

#include <algorithm>
#include <vector>

namespace ondrel
{
namespace
{
// Must stay in ascending order: `fillChannelBox` finds the place for an extra count with
// `std::upper_bound`.
const int channelCandidates[] = { 2, 4, 8, 16, 24, 32, 64 };

/** The channels a set-up switches on in one direction (its default: -1). */
int channelsInUse (bool useDefault, const juce::BigInteger& channels)
{
    // -1 cannot be mistaken for a bit count, as 0 is a real answer: explicit channels with none
    // switched on.
    return useDefault ? -1 : channels.countNumberOfSetBits();
}

// Used both to label the items and to recognise them again in `applyChannelChoice`, so the two
// have to go through this one function.
juce::String firstChannelsText (int count)
{
    return translate ("First {1}", juce::String (count));
}

/** Reads a channel box back into the set-up: "First N" switches on channels 0 .. N - 1,
    the all-channels item every one of the `total` channels. Not the device's default
    channels: JUCE's device manager takes the last explicit count as its default, so after
    "First 2" the default would be two channels, not all. */
void applyChannelChoice (const juce::ComboBox& box, int total, bool& useDefault, juce::BigInteger& channels)
{
    // The text is read rather than the id, because an id only gives a position in a list that
    // varies with the total and the count in use.
    const auto text = box.getText();
    int count = total;

    // Tries each count below the total, not just the candidates, since the box can also offer an
    // odd one such as "First 6". Text that matches none, the all-channels item included, leaves
    // `count` at `total`.
    for (int n = 1; n < total; ++n)
        if (text == firstChannelsText (n))
            count = n;

    // With the default flag left on, JUCE would replace the explicit channel bits with its default
    // ones.
    useDefault = false;
    channels.clear();
    // A total of 0 leaves the set empty; a count of 4 sets bits 0 to 3.
    channels.setRange (0, juce::jmax (0, count), true);
}

/** The channels the boxes count for a direction: the device's names, or more when the
    set-up switches more on. With the default channels JUCE sets as many bits as it was
    asked for (512 here), not as the device has, so only the names count. */
int channelTotal (const juce::StringArray& names, bool useDefault, const juce::BigInteger& channels)
{
    // Two device names with 8 channels explicitly on give 8; with the default channels the same
    // device gives 2.
    return useDefault ? names.size() : juce::jmax (names.size(), channels.countNumberOfSetBits());
}
} // namespace

//==============================================================================
SettingsPanel::SettingsPanel (juce::AudioDeviceManager& manager, std::function<juce::String()> deviceName,
                              std::function<void()> store)
    : deviceManager (manager), deviceNameFunction (std::move (deviceName)), storeFunction (std::move (store))
{
    const struct
    {
        juce::ComboBox* box;
        const char* title;
        const char* help;
    } boxes[] = { { &rate, "Sample rate", "h.hw.rate" },
                  { &buffer, "Buffer size", "h.hw.buffer" },
                  { &inputs, "Inputs in use", "h.hw.in" },
                  { &outputs, "Outputs in use", "h.hw.out" },
                  { &master, "Default Master output", "h.hw.master" } };

    for (const auto& b : boxes)
    {
        // The title also is the caption that `paint` draws above the box.
        b.box->setTitle (translate (b.title));
        b.box->setTooltip (helpText (b.help));
        addAndMakeVisible (b.box);
    }

    // A change in one box applies all four, as the device manager takes the set-up as a whole.
    for (auto* box : { &rate, &buffer, &inputs, &outputs })
        box->onChange = [this]
        {
            if (! updating)
                applyToDevice();
        };

    master.onChange = [this]
    {
        // Id 0 means that no item is selected and must not be stored as an output.
        if (updating || master.getSelectedId() <= 0)
            return;

        // Set before the store function runs, so that it finds the new value.
        defaultMasterOutput() = master.getSelectedId();

        if (storeFunction)
            storeFunction();
    };

    refresh();
}

SettingsPanel::~SettingsPanel() = default;

//==============================================================================
void SettingsPanel::fillChannelBox (juce::ComboBox& box, int total, int current)
{
    // The box must be empty here, as `refresh` leaves it: ids start again from 1 and have to be
    // unique within a box.
    box.addItem (translate ("All  ({1})", juce::String (total)), 1);

    // A count in use that is no candidate is offered too: otherwise the box would read
    // "All" and the next change of rate or buffer would switch the device to all channels.
    std::vector<int> counts;
    // A candidate equal to the total is left out, since it would repeat the all-channels item: a
    // total of 8 offers 2 and 4.
    for (const int g : channelCandidates)
        if (g < total)
            counts.push_back (g);

    // With a total of 16 and 6 channels in use the list becomes 2, 4, 6, 8.
    if (current > 0 && current < total && std::find (counts.begin(), counts.end(), current) == counts.end())
        counts.insert (std::upper_bound (counts.begin(), counts.end(), current), current);

    // The all-channels item stays selected when `current` is 0, which `refresh` passes for default
    // channels, or reaches the total.
    int selected = 1;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        const int id = (int) i + 2;
        box.addItem (firstChannelsText (counts[i]), id);
        if (counts[i] == current)
            selected = id;
    }

    box.setSelectedId (selected, juce::dontSendNotification);
}

void SettingsPanel::refresh()
{
    // Has to be reset on both ways out, the early return without a device included, or the boxes
    // would stop responding.
    updating = true;
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto setup = deviceManager.getAudioDeviceSetup();

    // The master box is not cleared here, so without a device it keeps the items it had.
    for (auto* box : { &rate, &buffer, &inputs, &outputs })
        box->clear (juce::dontSendNotification);

    if (device == nullptr)
    {
        title = translate ("No audio device");
        latency = {};
        updating = false;
        repaint();
        return;
    }

    // The function is optional and may return an empty name; the open device's own name then
    // stands in.
    title = deviceNameFunction ? deviceNameFunction() : juce::String();
    if (title.isEmpty())
        title = device->getName();

    const double currentRate = device->getCurrentSampleRate();
    const auto rates = device->getAvailableSampleRates();
    for (int i = 0; i < rates.size(); ++i)
        rate.addItem (juce::String (juce::roundToInt (rates[i])) + " Hz", i + 1);
    // Rates are floating-point, so they match within 0.5 Hz. If none matches, the box has no
    // selection, and `applyToDevice` leaves the set-up's rate as it is.
    for (int i = 0; i < rates.size(); ++i)
        if (std::abs (rates[i] - currentRate) < 0.5)
            rate.setSelectedId (i + 1, juce::dontSendNotification);

    const int currentBuffer = device->getCurrentBufferSizeSamples();
    const auto buffers = device->getAvailableBufferSizes();
    for (int i = 0; i < buffers.size(); ++i)
    {
        buffer.addItem (translate ("{1} samples", juce::String (buffers[i])), i + 1);
        if (buffers[i] == currentBuffer)
            buffer.setSelectedId (i + 1, juce::dontSendNotification);
    }

    const int inputsOn = channelsInUse (setup.useDefaultInputChannels, setup.inputChannels);
    const int outputsOn = channelsInUse (setup.useDefaultOutputChannels, setup.outputChannels);
    const int inputTotal = channelTotal (device->getInputChannelNames(), setup.useDefaultInputChannels, setup.inputChannels);
    const int outputTotal = channelTotal (device->getOutputChannelNames(), setup.useDefaultOutputChannels, setup.outputChannels);
    // The -1 for default channels becomes 0 here, but stays in `outputsOn` for the pair count
    // below.
    fillChannelBox (inputs, inputTotal, juce::jmax (0, inputsOn));
    fillChannelBox (outputs, outputTotal, juce::jmax (0, outputsOn));

    master.clear (juce::dontSendNotification);
    // Default channels count as all the device's outputs. 6 outputs give 3 pairs, 5 give 2, and at
    // least one pair is offered even for a single output or none.
    const int outputCount = outputsOn < 0 ? outputTotal : outputsOn;
    const int pairs = juce::jmax (1, outputCount / 2);
    for (int p = 1; p <= pairs; ++p)
    {
        const int id = destinationIdForOutputPair (p);
        master.addItem (destinationDisplayName (id), id);
    }

    // A default Master output outside the pairs (a bus, a pair beyond the device) still shows.
    const int chosen = defaultMasterOutput();
    // JUCE reserves item id 0 for "nothing selected", so only a positive id can be added.
    if (master.indexOfItemId (chosen) < 0 && chosen > 0)
        master.addItem (destinationDisplayName (chosen), chosen);
    master.setSelectedId (chosen, juce::dontSendNotification);

    const int deviceLatency = device->getInputLatencyInSamples() + device->getOutputLatencyInSamples();
    // At 48000 Hz, a buffer of 256 and a device latency of 208 samples give (512 + 208) * 1000 /
    // 48000 = 15.0 ms. An unknown rate of 0 gives 0 instead of a division by zero.
    const double ms = currentRate > 0.0 ? (2.0 * currentBuffer + deviceLatency) * 1000.0 / currentRate : 0.0;
    latency = translate ("Round trip about {1} ms  (2 x buffer + device latency of {2} samples)",
                         juce::String (ms, 1), juce::String (deviceLatency));

    updating = false;
    repaint();
}

void SettingsPanel::applyToDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    // Starting from the current set-up keeps what the page does not show, such as the device
    // names.
    auto setup = deviceManager.getAudioDeviceSetup();
    const auto rates = device->getAvailableSampleRates();
    const auto buffers = device->getAvailableBufferSizes();

    const int rateId = rate.getSelectedId();
    // Ids count from 1, so id 3 is `rates[2]`; 0, with nothing selected, leaves the rate
    // unchanged.
    if (rateId >= 1 && rateId <= rates.size())
        setup.sampleRate = rates[rateId - 1];

    const int bufferId = buffer.getSelectedId();
    if (bufferId >= 1 && bufferId <= buffers.size())
        setup.bufferSize = buffers[bufferId - 1];

    // Each total has to be taken before `applyChannelChoice` runs for its direction, because that
    // call overwrites the flag and the bits the total is computed from.
    const int inputTotal = channelTotal (device->getInputChannelNames(), setup.useDefaultInputChannels, setup.inputChannels);
    const int outputTotal = channelTotal (device->getOutputChannelNames(), setup.useDefaultOutputChannels, setup.outputChannels);
    applyChannelChoice (inputs, inputTotal, setup.useDefaultInputChannels, setup.inputChannels);
    applyChannelChoice (outputs, outputTotal, setup.useDefaultOutputChannels, setup.outputChannels);

    // A device that refuses keeps what the device manager ends up with; the refresh shows it.
    deviceManager.setAudioDeviceSetup (setup, true);
    // Also rebuilds the master box, whose pairs depend on the outputs now in use.
    refresh();
}

//==============================================================================
void SettingsPanel::resized()
{
    // Two equal columns with margins of 24 and a gap of 20 (24 + 20 + 24 = 68): a width of 668
    // gives columns of 300 at x = 24 and x = 344.
    const int c = (getWidth() - 68) / 2;
    rate.setBounds (24, 120, c, 28);
    buffer.setBounds (c + 44, 120, c, 28);
    inputs.setBounds (24, 190, c, 28);
    outputs.setBounds (c + 44, 190, c, 28);
    master.setBounds (24, 300, c, 28);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (juce::Colour (0xff38383c));

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<int> (24, 18, w - 48, 22), juce::Justification::centredLeft, true);

    const juce::Colour dim (0xff909098);
    g.setColour (dim);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (translate ("Sample rate and buffer size apply to every device of the setup. They are stored in the scene "
                                 "(Store the scene to keep them)."),
                      juce::Rectangle<int> (24, 44, w - 48, 34), juce::Justification::topLeft, 2, 1.0f);

    g.setColour (juce::Colour (0xffd8d8dc));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // Captions and texts are placed from the boxes' bounds, so they follow a move made in
    // `resized`. The latency text fills y = 244 to 280, where the master box's caption begins; a
    // taller one would overlap it.
    for (auto* box : { &rate, &buffer, &inputs, &outputs, &master })
        g.drawText (box->getTitle(), juce::Rectangle<int> (box->getX(), box->getY() - 20, box->getWidth(), 16),
                    juce::Justification::centredLeft, true);

    g.setColour (dim);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (latency, juce::Rectangle<int> (24, outputs.getBottom() + 26, w - 48, 36), juce::Justification::topLeft, 2);
    g.drawFittedText (translate ("The Master channel of a new scene (and a new Master) sends to this output. "
                                 "Existing Masters keep their own output."),
                      juce::Rectangle<int> (24, master.getBottom() + 6, w - 48, 30), juce::Justification::topLeft, 2);
}

} // namespace ondrel
