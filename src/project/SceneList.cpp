// The scene list's operations of the open project: recall with the scene fade, store,
// rename, duplicate, move and delete.

#include "core/Translation.h"
#include "project/ProjectDocument.h"
#include "project/SceneState.h"

namespace ondrel
{
namespace
{
// Runs the operations on the scene list and keeps the active index on the right scene as entries
// are added, removed or moved. Store, rename and delete ask through the presenter and go on in
// callbacks that check again, as the list can change meanwhile. Only recall applies a stored state
// to the live mixer, and deleting the active scene ends in a recall. A recall that changes the
// audio device runs inside a fade, whose begin and end are matched by a generation counter.
constexpr int fadeOutWaitMs = 8;
constexpr int fadeInDelayMs = 75;
constexpr int savedCaptionMs = 1000;
// The 5 ms ramp down must stay shorter than the 8 ms wait, so that the output is silent before the
// change starts.
constexpr double fadeOutSeconds = 0.005, fadeInSeconds = 0.025;
} // namespace

//==============================================================================
void ProjectDocument::recallScene (int index)
{
    if (index < 0 || index >= (int) doc.scenes.size())
        return;

    // Both calls must come before the index and the mixer change, while they still describe the
    // scene being left.
    doc.commitIfChanged();
    doc.keepChangesBeforeApply();
    // Lives to the end of the function, so it spans the apply, the undo snapshot and the
    // refreshes.
    const MixerDocument::Applying applying (doc);
    doc.activeSceneIndex = index;

    // A copy of its own keeps the state alive even if the scene list changes during the apply. The
    // lambda may capture it by reference because runWithSceneFade calls it before returning.
    const auto state = doc.scenes[(size_t) index].state;
    // Without a device change the state is applied directly, which spares the blocking wait and
    // the silence.
    if (sceneDeviceDiffers (mixerHost, state))
        runWithSceneFade ([this, &state] { applyMixerState (mixerHost, state); });
    else
        applyMixerState (mixerHost, state);

    // Captured from the mixer rather than taken from the scene, so the snapshot holds what was
    // really applied, such as a tempo cut to its limits. The short form leaves out the device and
    // port names.
    doc.pushUndoSnapshot (captureMixerState (mixerHost, false));

    mixerHost.showDocumentTitle();
    doc.refreshSceneList();
    projectHost.announce ("Scene " + doc.scenes[(size_t) index].name);
}

double ProjectDocument::fadeRate()
{
    // The fade steps divide by this, so a rate of 0 or less is replaced.
    const auto rate = projectHost.engineSampleRate();
    return rate > 0.0 ? rate : 48000.0;
}

int ProjectDocument::beginSceneFade()
{
    // A new number makes any fade-in still waiting from an earlier change do nothing.
    const int generation = ++sceneFadeGeneration;
    // At 48000 Hz the ramp is 240 samples, a step of 1/240. The lower bound of 1 keeps the step
    // from exceeding 1.
    projectHost.setSceneFade ((float) (1.0 / juce::jmax (1.0, fadeRate() * fadeOutSeconds)), 0.0f);
    // Blocks the calling thread while the ramp runs out.
    projectHost.sleepMs (fadeOutWaitMs);
    return generation;
}

void ProjectDocument::endSceneFade (int generation)
{
    // Returns at once; the output comes back 75 ms later. If a second fade begins 30 ms after this
    // one ended, the counter no longer matches and only the second brings the sound back.
    projectHost.callAfter (fadeInDelayMs, [self = juce::WeakReference<ProjectDocument> (this), generation]
                           {
                               // A newer fade keeps the output silent until its own time.
                               if (self == nullptr || self->sceneFadeGeneration != generation)
                                   return;

                               // The rate is read again because the change may have switched it.
                               // At 48000 Hz the step is 1/1200.
                               self->projectHost.setSceneFade ((float) (1.0 / juce::jmax (1.0, self->fadeRate() * fadeInSeconds)), 1.0f);
                           });
}

void ProjectDocument::runWithSceneFade (const std::function<void()>& change)
{
    // If `change` starts a fade of its own, the counter moves on and the inner fade alone raises
    // the output.
    const int generation = beginSceneFade();
    if (change)
        change();
    endSceneFade (generation);
}

//==============================================================================
void ProjectDocument::storeSceneAt (int index)
{
    if (index < 0 || index >= (int) doc.scenes.size())
        return;

    // The full form also stores the device, port names, ducking and key, which undo snapshots
    // leave out.
    doc.scenes[(size_t) index].state = captureMixerState (mixerHost, true);
    doc.activeSceneIndex = index;
    doc.documentDirty = true;
    doc.refreshSceneList();
    mixerHost.showDocumentTitle();

    // "Saved" once the file holds it; a failed save, or one the chooser still waits for, keeps "Store".
    saveFile ([self = juce::WeakReference<ProjectDocument> (this)] (bool saved)
    {
        if (self == nullptr || ! saved)
            return;

        self->projectHost.setStoreCaption (translate ("Saved"));
        // The weak reference is tested again in the inner callback, as the project may close
        // during this second.
        self->projectHost.callAfter (savedCaptionMs, [self]
                                     {
                                         if (self != nullptr)
                                             self->projectHost.setStoreCaption (translate ("Store"));
                                     });
    });
}

void ProjectDocument::confirmAndStoreScene (const juce::String& name)
{
    // The search stops at the first match, so among scenes of the same name the first is replaced.
    int found = -1;
    for (int i = 0; i < (int) doc.scenes.size() && found < 0; ++i)
        if (doc.scenes[(size_t) i].name == name)
            found = i;

    if (found < 0)
    {
        // An index of -1 asks for a new scene at the end of the list.
        storeConfirmedScene (-1, name);
        return;
    }

    DialogPresenter::Alert alert;
    alert.title = translate ("Replace Scene");
    alert.message = translate ("A scene named \"{1}\" already exists.\nDo you want to replace it?", name);
    alert.buttons = { translate ("Replace"), translate ("Cancel") };

    presenter.showAlert (alert, [self = juce::WeakReference<ProjectDocument> (this), found, name] (int result)
                         {
                             if (self != nullptr && result == 1)
                                 self->storeConfirmedScene (found, name);
                         });
}

void ProjectDocument::storeConfirmedScene (int index, const juce::String& name)
{
    if (index < 0)
    {
        // Comes before the new scene is added and made active, while the index still names the old
        // one.
        doc.commitIfChanged();
        // The empty state is only a placeholder; storeSceneAt fills it below.
        doc.scenes.push_back ({ name, juce::var() });
        index = (int) doc.scenes.size() - 1;
    }

    // The list may have become shorter while the question was open.
    if (index >= (int) doc.scenes.size())
        return;

    doc.activeSceneIndex = index;
    storeSceneAt (index);
}

void ProjectDocument::showStoreSceneDialog()
{
    DialogPresenter::NameDialog dialog;
    dialog.title = translate ("Store Scene");
    dialog.message = translate ("Scene name:");
    // Keeping the proposed name of an existing scene leads to the replace question in
    // confirmAndStoreScene.
    dialog.text = doc.activeSceneName ("Scene 1");
    dialog.confirmButton = translate ("Store");
    dialog.cancelButton = translate ("Cancel");

    presenter.askName (dialog, [self = juce::WeakReference<ProjectDocument> (this)] (int result, const juce::String& text)
                       {
                           if (self != nullptr && result == 1 && text.isNotEmpty())
                               self->confirmAndStoreScene (text);
                       });
}

void ProjectDocument::showRenameSceneDialog (int index)
{
    // -1 stands for the active scene; the range check follows because that index can itself be out
    // of range.
    if (index == -1)
        index = doc.activeSceneIndex;

    if (doc.scenes.empty() || index < 0 || index >= (int) doc.scenes.size())
        return;

    DialogPresenter::NameDialog dialog;
    dialog.title = translate ("Rename Scene");
    dialog.message = translate ("Scene name:");
    dialog.text = doc.scenes[(size_t) index].name;
    dialog.confirmButton = translate ("Rename");
    dialog.cancelButton = translate ("Cancel");

    presenter.askName (dialog, [self = juce::WeakReference<ProjectDocument> (this), index] (int result, const juce::String& text)
                       {
                           if (self != nullptr)
                               self->applySceneRenameResult (index, result, text);
                       });
}

void ProjectDocument::applySceneRenameResult (int index, int result, const juce::String& text)
{
    // The index dates from the opening of the dialog, so its range is checked again.
    if (result != 1 || text.isEmpty() || index < 0 || index >= (int) doc.scenes.size())
        return;

    doc.scenes[(size_t) index].name = text;
    documentChanged();
}

void ProjectDocument::confirmDeleteScene (int index)
{
    // The last remaining scene cannot be deleted.
    if (doc.scenes.size() < 2 || index < 0 || index >= (int) doc.scenes.size())
        return;

    // Kept for the callback, because the index alone could point to another scene by then.
    const auto name = doc.scenes[(size_t) index].name;

    DialogPresenter::Alert alert;
    alert.title = translate ("Delete Scene");
    alert.message = translate ("Delete scene \"{1}\"?", name);
    alert.buttons = { translate ("Delete"), translate ("Cancel") };

    presenter.showAlert (alert, [self = juce::WeakReference<ProjectDocument> (this), index, name] (int result)
                         {
                             if (self != nullptr)
                                 self->deleteConfirmedScene (index, result, name);
                         });
}

void ProjectDocument::deleteConfirmedScene (int index, int result, const juce::String& keptName)
{
    // The list may have changed while the box was open.
    if (result != 1 || doc.scenes.size() < 2 || index < 0 || index >= (int) doc.scenes.size()
        || doc.scenes[(size_t) index].name != keptName)
        return;

    // The value from before the erase is needed both for the shift and for the test whether the
    // active scene went.
    const int active = doc.activeSceneIndex;
    doc.scenes.erase (doc.scenes.begin() + index);

    if (index < active)
        doc.activeSceneIndex = active - 1;
    // Deleting active scene 2 of 0 to 2 gives 1. In the middle of the list the index stays and now
    // names the following scene.
    doc.activeSceneIndex = juce::jlimit (0, (int) doc.scenes.size() - 1, doc.activeSceneIndex);
    doc.documentDirty = true;

    if (index == active)
    {
        // The mixer still plays the deleted scene, so its neighbour is recalled; that also
        // refreshes the title and list.
        recallScene (doc.activeSceneIndex);
        return;
    }

    mixerHost.showDocumentTitle();
    doc.refreshSceneList();
}

void ProjectDocument::duplicateActiveScene()
{
    if (doc.scenes.empty())
        return;

    const int active = juce::jlimit (0, (int) doc.scenes.size() - 1, doc.activeSceneIndex);
    // A copy, not a reference, since the insertion can move the vector's elements.
    auto copy = doc.scenes[(size_t) active];
    copy.name += " copy";
    doc.scenes.insert (doc.scenes.begin() + active + 1, std::move (copy));
    doc.activeSceneIndex = active + 1;
    documentChanged();
}

void ProjectDocument::moveScene (int from, int to)
{
    const int count = (int) doc.scenes.size();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;

    auto scene = std::move (doc.scenes[(size_t) from]);
    doc.scenes.erase (doc.scenes.begin() + from);
    // `to` is the final position, counted after the removal: moving 0 to 2 turns A B C into B C A.
    doc.scenes.insert (doc.scenes.begin() + to, std::move (scene));

    // The active scene keeps its status wherever it lands. With scene 1 active, moving 0 to 2
    // makes it 0, and moving 3 to 0 makes it 2.
    const int active = doc.activeSceneIndex;
    if (from == active)
        doc.activeSceneIndex = to;
    else if (from < active && to >= active)
        doc.activeSceneIndex = active - 1;
    else if (from > active && to <= active)
        doc.activeSceneIndex = active + 1;

    documentChanged();
}

} // namespace ondrel
