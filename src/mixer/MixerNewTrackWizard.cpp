// The mixer's side of the new-channel wizard: it opens the dialog over the mixer and
// creates the channels that the wizard asks for once the dialog has gone.

#include "mixer/MainComponent.h"
#include "project/NewTrackWizard.h"

namespace ondrel
{

void MainComponent::showNewTrackWizard()
{
    NewTrackWizard::MixerFacts facts;
    facts.hardwareInputs = hardwareInputCount();
    facts.hardwareOutputs = hardwareOutputCount();

    juce::Component::SafePointer<MainComponent> self (this);
    facts.nextChannelNumber = [self] (int type)
    {
        return self != nullptr ? self->nextIndexOf ((ChannelStrip::ChannelType) type) : 1;
    };

    NewTrackWizard::showNewChannelWizard (this, std::move (facts),
                                          [self] (const std::vector<NewTrackRequest>& requests)
                                          {
                                              if (self != nullptr)
                                                  self->applyTrackRequests (requests);
                                          });
}

} // namespace ondrel
