#pragma once

#include "project/DialogPresenter.h"
#include "project/ImportPositionPicker.h"
#include "project/ImportScenesList.h"
#include "project/MixerDocument.h"
#include "project/MixerHost.h"
#include "project/ProjectDocument.h"

#include <functional>
#include <vector>

namespace ondrel
{

/** A row of the scene import list: the name, three blanks and the channel count in
    parentheses ("Live   (12 channels)", "(1 channel)"). */
juce::String importedSceneRowText (const MixerDocument::Scene& scene);

/** The name an imported scene takes: its own while that is free, else its own followed by
    a blank and the first number from 2 up that gives a free name. */
juce::String uniqueImportedSceneName (const juce::String& name, const std::function<bool (const juce::String&)>& isSceneNameTaken);

//==============================================================================
/**
    Copies scenes of another project file into the open project: a chooser for the file,
    a dialog of its scenes to tick and the place for them, then the copies are inserted
    under names of their own. The states are taken over as stored; the live mixer does
    not change until one of them is recalled. Every continuation holds a weak reference
    and does nothing once the import object is gone. Message thread.
*/
class SceneImport
{
public:
    SceneImport (MixerDocument& document, MixerHost& mixer, ProjectHost& host, DialogPresenter& dialogs,
                 const juce::File& currentFile);
    ~SceneImport();

    /** Asks for the project file to import from. */
    void importScenes();
    /** The chooser's answer: a cancelled choice, a folder or a missing file do nothing;
        a file without a scene says so; else the dialog of its scenes opens. */
    void readScenesToImport (const juce::File& chosen);
    /** The dialog of the scenes read from `file`. */
    void showImportScenesDialog (const juce::File& file, std::vector<MixerDocument::Scene> scenesRead);
    /** The dialog's answer: "Import" (1) with ticked rows inserts their copies. */
    void insertImportedScenes (int result, const ImportScenesList& list, const ImportPositionPicker& picker,
                               const std::vector<MixerDocument::Scene>& scenesRead);

private:
    MixerDocument& document;
    MixerHost& mixer;
    ProjectHost& projectHost;
    DialogPresenter& dialogs;
    const juce::File& documentFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SceneImport)
};

} // namespace ondrel
