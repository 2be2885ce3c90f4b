// The strip operations the mixer's commands, keys and learned controls reach: key
// commands over a strip list, the copy or move of all slots to a neighbour, and the
// learned keys and MIDI values of strip controls.

#include "mixer/MainComponent.h"

#include "mixer/learn/LearnedControls.h"
#include "mixer/commands/StripCommandServices.h"
#include "strip/StripKeyCommands.h"

namespace ondrel
{

void MainComponent::installStripControlHooks()
{
    auto& services = stripCommandServices();
    services.runStripKeyCommand = [] (const juce::Array<ChannelStrip*>& list, const juce::String& command)
    {
        return runStripKeyCommand (list, command);
    };
    services.copyOrMoveSlots = [] (ChannelStrip& source, ChannelStrip& target, bool inserts, bool copy)
    {
        copyOrMoveSlots (source, target, inserts ? 1 : 2, copy);
    };

    auto& appliers = learnedControlAppliers();
    appliers.midi = [] (ChannelStrip& strip, const juce::String& control, int value, bool press)
    {
        return applyLearnedMidi (strip, control, value, press);
    };
    appliers.keyStep = [] (ChannelStrip& strip, const juce::String& control, int step)
    {
        return applyLearnedKeyStep (strip, control, step);
    };
}

void MainComponent::emptyStripControlHooks()
{
    auto& services = stripCommandServices();
    services.runStripKeyCommand = nullptr;
    services.copyOrMoveSlots = nullptr;
    learnedControlAppliers() = {};
}

} // namespace ondrel
