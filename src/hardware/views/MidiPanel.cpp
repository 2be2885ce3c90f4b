/*
 * Shows the MIDI ports and lets the user switch each input on or off. The port lists come from a
 * replaceable pair of functions: the constructor reads the inputs once and makes a toggle for
 * each, while the outputs are read whenever the texts are put together for painting. A click edits
 * the shared set of disabled ports and then calls the hook, with no apply step. An input plugged
 * in later appears only in a new panel.
 */
#include "hardware/views/MidiPanel.h"

#include "core/HelpTexts.h"
#include "core/Translation.h"
#include "engine/MidiRouter.h"
#include "platform/MidiSequencer.h"

namespace ondrel
{
namespace
{
// An empty function counts as an empty list, since calling it would throw.
juce::Array<juce::MidiDeviceInfo> listOf (const std::function<juce::Array<juce::MidiDeviceInfo>()>& source)
{
    return source ? source() : juce::Array<juce::MidiDeviceInfo>();
}
} // namespace

MidiPortLists systemMidiPortLists()
{
    MidiPortLists lists;
    lists.inputs = []
    {
        // Checked at each call, not once when the lists are made, so the answer follows the
        // sequencer's state.
        return MidiSequencer::system().isPresent() ? juce::MidiInput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    };
    lists.outputs = []
    {
        return MidiSequencer::system().isPresent() ? juce::MidiOutput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    };
    return lists;
}

MidiPortLists& midiPanelPorts()
{
    // Made on first use and handed out by reference, so a replaced input list affects panels made
    // afterwards, and a replaced output list the next paint.
    static MidiPortLists lists = systemMidiPortLists();
    return lists;
}

//==============================================================================
MidiPanel::MidiPanel() : inputs (listOf (midiPanelPorts().inputs))
{
    for (const auto& input : inputs)
    {
        auto button = std::make_unique<juce::ToggleButton> (input.name);
        // The set holds the ports that are off, so an input it has never seen starts ticked.
        button->setToggleState (disabledMidiPorts().count (input.identifier) == 0, juce::dontSendNotification);
        button->setTooltip (helpText ("h.hw.midiPort"));

        // Identified by the identifier: two inputs of one name switch apart.
        button->onClick = [identifier = input.identifier, b = button.get()]
        {
            // The button has already flipped when onClick runs, so this is the new state. The
            // plain pointer stays valid because the button owns this lambda.
            if (b->getToggleState())
                disabledMidiPorts().erase (identifier);
            else
                disabledMidiPorts().insert (identifier);

            // Called after the set has changed, so the hook finds the new state in it.
            if (auto& hook = midiPortsChangedHook())
                hook();
        };

        addAndMakeVisible (*button);
        // Comes last, as button is null after the move.
        toggles.push_back (std::move (button));
    }
}

MidiPanel::~MidiPanel() = default;

// Toggle k sits at y = 136 + 26k, the third one at 188. On a page 700 wide the toggles are 310
// wide and end at 334, clear of the outputs column at 374.
void MidiPanel::resized()
{
    // No scrolling: toggles below the page are cut off.
    for (size_t k = 0; k < toggles.size(); ++k)
        toggles[k]->setBounds (24, 136 + 26 * (int) k, juce::jmax (0, getWidth() / 2 - 40), 22);
}

void MidiPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const juce::Colour dim (0xff909098);
    g.fillAll (juce::Colour (0xff38383c));

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (translate ("MIDI ports"), juce::Rectangle<int> (24, 18, 300, 22), juce::Justification::centredLeft, true);

    g.setColour (dim);
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (translate ("Tick the MIDI inputs Ondrel may listen to (all are on by default; a port that is off is not "
                                 "opened at all). The port of an Instrument channel is chosen on its strip, the clock / MTC "
                                 "source in the toolbar (INT / EXT), the Sample Pads port in the Pads window."),
                      juce::Rectangle<int> (24, 44, w - 48, 48), juce::Justification::topLeft, 3, 1.0f);

    // Input names are missing from these texts because the toggles, as child components, draw
    // them.
    for (const auto& item : shownTexts())
    {
        g.setColour (item.colour);
        g.setFont (item.font);
        g.drawText (item.text, item.area, juce::Justification::centredLeft, true);
    }
}

std::vector<MidiPanel::ShownText> MidiPanel::shownTexts() const
{
    const int w = getWidth();
    const juce::Colour dim (0xff909098), heading (0xffd8d8dc);
    const juce::Font headingFont (12.0f, juce::Font::bold), lineFont (13.0f);

    std::vector<ShownText> texts { { translate ("INPUTS"), { 24, 110, 300, 18 }, headingFont, heading },
                                   { translate ("OUTPUTS (connected)"), { w / 2 + 24, 110, 300, 18 }, headingFont, heading } };

    // Placed at y = 136, where the first toggle would otherwise be.
    if (inputs.isEmpty())
        texts.push_back ({ translate ("none"), { 24, 136, 300, 20 }, lineFont, dim });

    // The outputs present now, not those of construction time.
    const auto outputs = listOf (midiPanelPorts().outputs);
    if (outputs.isEmpty())
        texts.push_back ({ translate ("none"), { w / 2 + 24, 136, 300, 20 }, lineFont, dim });

    for (int k = 0; k < outputs.size(); ++k)
        texts.push_back ({ outputs[k].name, { w / 2 + 24, 136 + 24 * k, 320, 20 }, lineFont, juce::Colours::white });

    return texts;
}

} // namespace ondrel
