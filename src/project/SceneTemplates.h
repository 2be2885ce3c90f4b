#pragma once

#include "project/DialogPresenter.h"
#include "project/MixerDocument.h"
#include "project/MixerHost.h"

#include <juce_core/juce_core.h>

namespace ondrel
{

//==============================================================================
/*
    Scene templates: a mixer set-up kept for any project, one property list per template
    in the template folder, with "app", "version", "name" (as typed) and "state" (a full
    capture without the audio device and the port names; the hardware layout stays).
    A template is found by its name, the first in the sorted file list; names need not
    be unique. Message thread, blocking file access.
*/

constexpr const char* sceneTemplateExtension = ".ondquentemplate";

/** <settings folder>/SceneTemplates. */
juce::File sceneTemplatesFolder();

/** Every template file directly in the folder, sorted by full path, case ignored. */
juce::Array<juce::File> sceneTemplateFiles (const juce::File& folder);

/** The file's "name" when not empty, else its file name without the extension. */
juce::String sceneTemplateName (const juce::File& file);

/** The template names of the folder's files, in file order. */
juce::StringArray listSceneTemplates (const juce::File& folder);

/** Moves every template file bearing the name to the trash (deleted when the trash
    cannot take it). */
void deleteSceneTemplate (const juce::File& folder, const juce::String& name);

/** The file a template of that name is written to: the file that already bears the name,
    else the legal form of the name, with " 2", " 3", … while that is empty or another
    template's file. */
juce::File sceneTemplateFileFor (const juce::File& folder, const juce::String& name);

//==============================================================================
/**
    The template operations of the open mixer: save the live mixer as a template (with
    its name dialog and the replace question) and apply one. Continuations hold weak
    references and do nothing once the mixer is gone.
*/
class SceneTemplates
{
public:
    SceneTemplates (MixerDocument& document, MixerHost& mixer, DialogPresenter& dialogs, juce::File folder = sceneTemplatesFolder());
    ~SceneTemplates();

    /** Asks for a name (the active scene's, else "Template"), then storeTemplateNamed. */
    void saveSceneAsTemplate();
    /** On result 1 with a name: asks before replacing a template of that name, then writes. */
    void storeTemplateNamed (int result, const juce::String& name);
    /** Hands the live mixer as the template to the file writer; true when handed (a
        failure, now or once written, says so). Other files bearing the name go once it
        is written. */
    bool writeSceneTemplate (const juce::String& name);
    /** Sets the live mixer from the first template of that name and moves the strip
        ports from its hardware layout to the running one. False when there is none. */
    bool applySceneTemplate (const juce::String& name);

    juce::StringArray list() const { return listSceneTemplates (templateFolder); }
    void remove (const juce::String& name) const { deleteSceneTemplate (templateFolder, name); }
    const juce::File& folder() const noexcept { return templateFolder; }

private:
    MixerDocument& doc;
    MixerHost& mixerHost;
    DialogPresenter& presenter;
    juce::File templateFolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SceneTemplates)
};

} // namespace ondrel
