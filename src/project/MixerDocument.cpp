/*
 * Keeps the scene list and the scene box in step with the live mixer, which is reached through the
 * host. Storing writes a full capture into the active scene, and refreshing rebuilds the box from
 * the list. Both write the clamped active index back, while reading the name clamps only a copy.
 */
#include "project/MixerDocument.h"

namespace ondrel
{

MixerDocument::MixerDocument (MixerHost& mixer, Clock& clock) : mixerHost (mixer), documentClock (clock) {}

juce::String MixerDocument::activeSceneName (const juce::String& whenNone) const
{
    return scenes.empty() ? whenNone : scenes[(size_t) juce::jlimit (0, (int) scenes.size() - 1, activeSceneIndex)].name;
}

void MixerDocument::storeIntoActiveScene()
{
    if (scenes.empty())
        return;

    activeSceneIndex = juce::jlimit (0, (int) scenes.size() - 1, activeSceneIndex);
    // Assigns a fresh capture instead of editing the old state, which another scene may share.
    scenes[(size_t) activeSceneIndex].state = captureMixerState (mixerHost, true);
    documentDirty = true;
    mixerHost.showDocumentTitle();
}

void MixerDocument::refreshSceneList()
{
    if (scenes.empty())
        return;

    const int count = (int) scenes.size();
    activeSceneIndex = juce::jlimit (0, count - 1, activeSceneIndex);

    auto& box = mixerHost.sceneComboBox();
    // Refilling and reselecting send no notification, so neither passes for a choice by the user.
    box.clear (juce::dontSendNotification);
    box.addItem ("Import from other scene...", importSceneItemId);

    // A scene without a name has no item, but its index still counts for the others.
    for (int i = 0; i < count; ++i)
        if (scenes[(size_t) i].name.isNotEmpty())
            box.addItem (scenes[(size_t) i].name, i + 1);

    box.setSelectedId (activeSceneIndex + 1, juce::dontSendNotification);
    box.setTooltip (scenes[(size_t) activeSceneIndex].name);

    mixerHost.previousSceneButton().setEnabled (activeSceneIndex > 0);
    mixerHost.nextSceneButton().setEnabled (activeSceneIndex + 1 < count);
}

juce::String MixerDocument::liveStateText()
{
    // The leading :: reaches the free function; the bare name would find this member.
    return ::ondrel::liveStateText (mixerHost);
}

void MixerDocument::resetMixer()
{
    ::ondrel::resetMixer (mixerHost);
}

void openSession (MixerHost& mixer, const juce::File& file)
{
    mixer.documentOpened (file);
}

} // namespace ondrel
