// The mixer's side of new scenes: what the new-scene wizard offers, and the steps of
// building the requested scene that need the live strips.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "project/NewSceneWizard.h"

namespace ondrel
{

// Only gathers what the wizard shows; the scene itself is made later, in the callback, if the user
// asks for one.
void MainComponent::newScene()
{
    commitIfChanged();

    NewSceneInfo info;
    for (const auto& scene : scenes)
        info.sceneNames.add (scene.name);
    // Needs the finished list of names, so it comes after the loop.
    info.defaultName = defaultNewSceneName (info.sceneNames);
    info.currentScene = activeSceneIndex;

    for (const auto& device : listAudioDevices())
        info.availableDevices.add (device.name);
    info.currentHardware = currentHardwareSetup.deviceNames().joinIntoString (" + ");
    fillNewScenePorts (info, hardwareInputCount(), hardwareOutputCount());

    // With no device open, the rate and buffer lists and their current values stay empty.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        for (const auto rate : device->getAvailableSampleRates())
            info.sampleRates.add (newSceneRateText (rate));
        for (const auto size : device->getAvailableBufferSizes())
            info.bufferSizes.add (juce::String (size));
        info.currentSampleRate = newSceneRateText (device->getCurrentSampleRate());
        info.currentBufferSize = juce::String (device->getCurrentBufferSizeSamples());
    }

    info.builtInStarts = { "Streaming (fresh mixer)" };
    info.templateNames = sceneTemplates().list();
    // Keeps its own copy of the folder and no reference to the mixer, so it does not depend on the
    // mixer still being there.
    info.deleteTemplate = [folder = sceneTemplates().folder()] (const juce::String& name)
    {
        deleteSceneTemplate (folder, name);
    };
    info.tempo = 120.0;
    info.masterOutputName = destinationDisplayName (defaultMasterOutput());

    juce::Component::SafePointer<MainComponent> safe (this);
    NewSceneWizard::showNewSceneWizard (this, std::move (info), [safe] (const NewSceneRequest& request)
    {
        if (safe != nullptr)
            safe->createSceneFromRequest (request);
    });
}

// Wraps the mixer's own operations as steps and leaves their order to the function called at the
// end. The steps hold a plain `this`, so they may run only while the mixer exists.
void MainComponent::createSceneFromRequest (const NewSceneRequest& request)
{
    NewSceneSteps steps;
    steps.beginFade = [this] { return project().beginSceneFade(); };
    steps.endFade = [this] (int generation) { project().endSceneFade (generation); };
    steps.makeMasterOnly = [this]
    {
        // The selection is dropped before the strips are deleted, so that it does not refer to
        // strips that are going away.
        deselectAllStrips();
        deleteAllStripsNow();
        addChannel (ChannelStrip::ChannelType::master);
        deselectAllStrips();
        layoutStrips();
    };
    // A template that cannot be applied has told the user; the scene is made from the
    // live mixer as it is then.
    steps.applyTemplate = [this] (const juce::String& name) { sceneTemplates().applySceneTemplate (name); };
    steps.applyHardwareRequest = [this] (const NewSceneRequest& r) { applyHardwareRequest (r); };
    steps.setFirstMasterOutput = [this] (int destination)
    {
        // Masters with index 0 or 1 count as the first; a master with index 2 keeps its output.
        for (auto* strip : strips)
            if (strip->getType() == ChannelStrip::ChannelType::master && strip->getIndex() <= 1)
                strip->setOutputId (destination);
    };

    // The namespace must be spelled out: the plain name would find this method, which hides the
    // function of the same name.
    ondrel::createSceneFromRequest (*this, *this, steps, request);
}

} // namespace ondrel
