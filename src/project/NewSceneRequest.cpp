/*
 * Turns a new-scene request into a stored scene and holds the naming and id rules the wizard uses
 * too. createSceneFromRequest captures the live mixer, rebuilds it in place as the request asks,
 * captures the result and inserts it in the document's list. A copy skips the rebuild and takes a
 * state that already exists. The live mixer is thus the workbench, and the first capture is the
 * way back when the user does not switch.
 */
#include "project/NewSceneRequest.h"

#include "core/Translation.h"
#include "engine/PortNames.h"
#include "project/MixerDocument.h"
#include "project/SceneState.h"

#include <algorithm>
#include <iterator>

namespace ondrel
{

juce::String defaultNewSceneName (const juce::StringArray& sceneNames)
{
    // With three scenes the search starts at "Scene 4"; if that name is taken, "Scene 5" is tried
    // next.
    for (int n = sceneNames.size() + 1;; ++n)
    {
        const auto name = translate ("Scene {1}", juce::String (n));
        if (! sceneNames.contains (name, false))
            return name;
    }
}

void fillNewScenePorts (NewSceneInfo& info, int inputs, int outputs)
{
    for (int n = 1; n <= inputs; ++n)
    {
        info.inputLabels.add ("In " + juce::String (n));
        info.inputNames.add ({});
    }
    for (int n = 1; n <= outputs; ++n)
    {
        info.outputLabels.add (translate ("Out {1}", juce::String (n)));
        info.outputNames.add ({});
    }
    // Integer division drops an odd last port: 5 inputs give the pairs 1-2 and 3-4.
    for (int p = 1; p <= inputs / 2; ++p)
    {
        info.inputPairLabels.add ("In " + juce::String (2 * p - 1) + "-" + juce::String (2 * p));
        info.inputPairNames.add ({});
    }
    for (int p = 1; p <= outputs / 2; ++p)
    {
        info.outputPairLabels.add (translate ("Out {1}-{2}", juce::String (2 * p - 1), juce::String (2 * p)));
        info.outputPairNames.add ({});
    }
}

juce::String newSceneRateText (double rate)
{
    return juce::String (static_cast<juce::int64> (rate)) + " Hz";
}

juce::String requestedPortName (const juce::String& entry)
{
    // Trimming comes first, so leading spaces do not use up the 24 characters.
    return entry.trim().substring (0, 24);
}

int outputPairDestinationId (int pair) noexcept
{
    // Pairs 1 to 4 give 10 to 13, pair 5 gives 4005. The wizard uses these as combo box ids, where
    // 1 means the default.
    return pair <= 4 ? 9 + pair : 4000 + pair;
}


//==============================================================================
void storeRequestedPortNames (const NewSceneRequest& r)
{
    const std::pair<const juce::StringArray*, int> lists[] = {
        { &r.inputNames, IoNames::inputChannel }, { &r.outputNames, IoNames::outputChannel },
        { &r.inputPairNames, IoNames::inputPair }, { &r.outputPairNames, IoNames::outputPair } };

    if (std::all_of (std::begin (lists), std::end (lists), [] (const auto& l) { return l.first->isEmpty(); }))
        return;

    auto hook = std::move (portNamesChangedHook());
    // A moved-from std::function has an unspecified value, so the hook is emptied explicitly.
    portNamesChangedHook() = nullptr;

    auto& names = userPortNames();
    for (const auto& [list, kind] : lists)
        for (int i = 0; i < list->size(); ++i)
        {
            const auto key = userPortNameKey (kind, i + 1);
            const auto name = requestedPortName ((*list)[i]);
            if (name.isEmpty())
                names.erase (key);
            else
                names[key] = name;
        }

    portNamesChangedHook() = hook;
    if (hook)
        hook();
}

void createSceneFromRequest (MixerDocument& doc, MixerHost& mixer, const NewSceneSteps& steps, const NewSceneRequest& r)
{
    doc.commitIfChanged();
    doc.keepChangesBeforeApply();
    const MixerDocument::Applying applying (doc);
    const int generation = steps.beginFade ? steps.beginFade() : 0;
    const auto previous = captureMixerState (mixer, true);
    juce::var state;

    if (r.startKind == 1)
    {
        const int source = r.sourceScene;
        // The active scene, or an index outside the list, is copied from the live capture instead
        // of a stored state.
        const bool stored = source >= 0 && source < (int) doc.scenes.size() && source != doc.activeSceneIndex;
        state = stored ? doc.scenes[(size_t) source].state : previous;
    }
    else
    {
        if (r.startKind == 2 && r.templateName.isNotEmpty())
        {
            if (steps.applyTemplate)
                steps.applyTemplate (r.templateName);
        }
        else if (r.startKind == 2)
            doc.resetMixer();
        else if (steps.makeMasterOnly)
            steps.makeMasterOnly();

        if (steps.applyHardwareRequest)
            steps.applyHardwareRequest (r);
        if (r.masterOutput > 0 && steps.setFirstMasterOutput)
            steps.setFirstMasterOutput (r.masterOutput);
        storeRequestedPortNames (r);
        // Set after the template or reset step, so the requested tempo is the one captured below.
        mixer.setManualTempo (juce::jlimit (30.0, 300.0, r.tempo));
        if (! r.keepPads)
            mixer.resetPadBank();

        // The capture must precede the restore, which overwrites the mixer that was just built.
        state = captureMixerState (mixer, true);
        if (! r.switchTo)
            applyMixerState (mixer, previous);
    }

    const int count = (int) doc.scenes.size();
    // With 3 scenes and scene 1 active the new one lands at 2, or at 3 when appended. Inserting
    // behind the active scene leaves its index valid.
    const int position = juce::jlimit (0, count, r.atEnd ? count : doc.activeSceneIndex + 1);
    doc.scenes.insert (doc.scenes.begin() + position, MixerDocument::Scene { r.sceneName, state });

    if (r.switchTo)
    {
        doc.activeSceneIndex = juce::jlimit (0, (int) doc.scenes.size() - 1, position);
        doc.pushUndoSnapshot (captureMixerState (mixer, false));
    }

    doc.documentDirty = true;
    mixer.showDocumentTitle();
    doc.refreshSceneList();
    if (steps.endFade)
        steps.endFade (generation);
}

} // namespace ondrel
