// Copying scenes of another project file into the open project.

#include "project/SceneImport.h"

#include "core/Translation.h"

#include <memory>

namespace ondrel
{
namespace
{
// Brings scenes from a second project file into the open document in four steps: choose a file,
// read it, tick scenes and a position, insert. Each question to the user ends the step, and the
// answer continues in a callback that enters the next one. Only the last step changes the
// document, so stopping earlier leaves the scene list as it was. The two free functions do the
// wording of the rows and the choice of names, and need no import object.
int stripCountOf (const juce::var& state)
{
    // The array belongs to the object inside `state`, so the pointer stays valid after the
    // temporary var is gone. A missing or non-array "strips" gives null and counts as 0.
    const auto* strips = state.getProperty ("strips", {}).getArray();
    return strips != nullptr ? strips->size() : 0;
}
} // namespace

//==============================================================================
juce::String importedSceneRowText (const MixerDocument::Scene& scene)
{
    const int count = stripCountOf (scene.state);
    // Only a count of exactly 1 takes the singular; 0 reads "(0 channels)".
    return translate (count == 1 ? "{1}   ({2} channel)" : "{1}   ({2} channels)", scene.name, juce::String (count));
}

juce::String uniqueImportedSceneName (const juce::String& name, const std::function<bool (const juce::String&)>& isSceneNameTaken)
{
    // An empty function means that no name is taken. It has to be tested first, because calling an
    // empty std::function throws.
    if (isSceneNameTaken == nullptr || ! isSceneNameTaken (name))
        return name;

    // The number goes after the whole name: with "Live" and "Live 2" taken, "Live" becomes "Live
    // 3", while "Live 2" becomes "Live 2 2". The loop ends only when the predicate accepts a
    // candidate.
    for (int n = 2;; ++n)
        if (const auto candidate = name + " " + juce::String (n); ! isSceneNameTaken (candidate))
            return candidate;
}

//==============================================================================
SceneImport::SceneImport (MixerDocument& doc, MixerHost& live, ProjectHost& host, DialogPresenter& presenter,
                          const juce::File& currentFile)
    : document (doc), mixer (live), projectHost (host), dialogs (presenter), documentFile (currentFile)
{
}

SceneImport::~SceneImport()
{
    // Turns the weak references held by open dialogs into null before the members are destroyed.
    masterReference.clear();
}

void SceneImport::importScenes()
{
    // `documentFile` is a reference, so this follows the project's current path at the time of the
    // call.
    const auto start = documentFile.existsAsFile() ? documentFile.getParentDirectory() : projectHost.documentsFolder();

    dialogs.chooseFile ({ translate ("Import scenes from a project file"), start, ProjectDocument::filePattern, false },
                        [safe = juce::WeakReference<SceneImport> (this)] (const juce::File& chosen)
                        {
                            if (safe != nullptr)
                                safe->readScenesToImport (chosen);
                        });
}

void SceneImport::readScenesToImport (const juce::File& chosen)
{
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return;

    auto contents = readProjectFile (chosen);
    // Every status other than ok ends in the same message, whatever the reason.
    if (contents.status != ProjectFileContents::Status::ok)
    {
        DialogPresenter::Alert alert;
        alert.title = translate ("Import Scene");
        alert.message = translate ("\"{1}\" has no scenes to import.", chosen.getFileName());
        dialogs.showAlert (alert, nullptr);
        return;
    }

    showImportScenesDialog (chosen, std::move (contents.scenes));
}

void SceneImport::showImportScenesDialog (const juce::File& file, std::vector<MixerDocument::Scene> scenesRead)
{
    juce::StringArray rows;
    // Row i stands for scene i of the file; insertImportedScenes uses the ticked row numbers as
    // indexes. The rows must be built before `scenesRead` is moved from below.
    for (const auto& scene : scenesRead)
        rows.add (importedSceneRowText (scene));

    juce::StringArray names;
    for (const auto& scene : document.scenes)
        names.add (scene.name);

    // Shared ownership lets the callback read the ticks, the position and the scenes after this
    // function has returned.
    auto list = std::make_shared<ImportScenesList> (rows);
    auto picker = std::make_shared<ImportPositionPicker> (names);
    auto read = std::make_shared<const std::vector<MixerDocument::Scene>> (std::move (scenesRead));

    DialogPresenter::ComponentDialog dialog;
    dialog.title = translate ("Import Scene");
    dialog.message = translate ("Choose the scenes to import from \"{1}\":", file.getFileName());
    dialog.confirmButton = translate ("Import");
    dialog.cancelButton = translate ("Cancel");
    dialog.components = { list, picker };

    dialogs.showComponents (dialog, [safe = juce::WeakReference<SceneImport> (this), list, picker, read] (int result)
                            {
                                if (safe != nullptr)
                                    safe->insertImportedScenes (result, *list, *picker, *read);
                            });
}

void SceneImport::insertImportedScenes (int result, const ImportScenesList& list, const ImportPositionPicker& picker,
                                        const std::vector<MixerDocument::Scene>& scenesRead)
{
    if (result != 1)
        return;

    std::vector<MixerDocument::Scene> inserted;
    juce::StringArray insertedNames;

    // The document is not changed until all names are chosen, so the names given in this run are
    // checked as well. With "Live" in the document, two ticked scenes called "Live" become "Live
    // 2" and "Live 3".
    const auto isSceneNameTaken = [this, &insertedNames] (const juce::String& name)
    {
        for (const auto& scene : document.scenes)
            if (scene.name == name)
                return true;
        return insertedNames.contains (name);
    };

    for (const int row : list.tickedRows())
    {
        if (row < 0 || row >= (int) scenesRead.size())
            continue;

        const auto& scene = scenesRead[(size_t) row];
        const auto name = uniqueImportedSceneName (scene.name, isSceneNameTaken);
        insertedNames.add (name);
        inserted.push_back ({ name, scene.state });
    }

    if (inserted.empty())
        return;

    const int count = (int) document.scenes.size();
    const int wanted = picker.insertIndex();
    // A negative position means the front, and one past the end is cut to the end: 7 with 3 scenes
    // gives 3.
    const int at = wanted >= 0 ? juce::jmin (wanted, count) : 0;
    // Taken before the insertion, as the list is not empty afterwards. With scene 1 active, two
    // copies inserted at 0 move the active index to 3; inserted at 2 they leave it at 1.
    const bool hadScenes = count > 0;

    document.scenes.insert (document.scenes.begin() + at, inserted.begin(), inserted.end());

    // The same scene stays active.
    if (hadScenes && document.activeSceneIndex >= at)
        document.activeSceneIndex += (int) inserted.size();

    document.documentDirty = true;
    document.refreshSceneList();
    mixer.showDocumentTitle();

    const int n = (int) inserted.size();
    DialogPresenter::Alert alert;
    alert.icon = juce::MessageBoxIconType::InfoIcon;
    alert.title = translate ("Import Scene");
    alert.message = translate (n == 1 ? "{1} scene imported:\n- {2}\n\nThe mixer does not change until you recall the scene."
                                      : "{1} scenes imported:\n- {2}\n\nThe mixer does not change until you recall the scene.",
                               juce::String (n), insertedNames.joinIntoString ("\n- "));
    dialogs.showAlert (alert, nullptr);
}

} // namespace ondrel
