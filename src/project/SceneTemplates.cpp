/*
 * Keeps mixer set-ups as property-list files in a folder and puts them back on the live mixer. The
 * lookups go by the name sceneTemplateName gives, so listing, deleting, choosing a write target
 * and applying each read the files anew. Saving is a chain of callbacks: name dialog, replace
 * question if the name exists, capture, hand-over to the file writer, then the removal of other
 * files bearing the name. Applying copies the stored state, takes the hardware layout out of it,
 * applies the rest and then moves the strip ports to the running layout.
 */
#include "project/SceneTemplates.h"

#include "core/AppFolders.h"
#include "core/PropertyList.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "core/SafeNumbers.h"
#include "core/Translation.h"
#include "core/WriteFailureReason.h"
#include "hardware/HardwareSetup.h"
#include "platform/RecycleBin.h"
#include "project/SceneState.h"

namespace ondrel
{
namespace
{
// Changes the object behind the var, so each var that refers to the same object loses the keys
// too. A value that is not an object is left alone.
void removeKeys (juce::var& state, std::initializer_list<const char*> keys)
{
    if (auto* object = state.getDynamicObject())
        for (const auto* key : keys)
            object->removeProperty (key);
}

juce::var deepCopy (const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
        return juce::var (object->clone().get());

    if (const auto* array = value.getArray())
    {
        // Items are copied one by one, as an object inside the array would otherwise still be
        // shared with the source.
        juce::Array<juce::var> copy;
        for (const auto& item : *array)
            copy.add (deepCopy (item));
        return copy;
    }

    return value;
}

void removeTemplateFile (const juce::File& file)
{
    if (! moveToRecycleBin (file))
        file.deleteFile();
}
} // namespace

//==============================================================================
juce::File sceneTemplatesFolder()
{
    return programDataFolder().getChildFile ("SceneTemplates");
}

juce::Array<juce::File> sceneTemplateFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + sceneTemplateExtension);

    // A write's temporary is no template, whatever it holds.
    files.removeIf ([] (const juce::File& f) { return isWriteTemporaryName (f.getFileName()); });

    // The order decides which file wins when several bear one name: sceneTemplateFileFor and
    // applySceneTemplate both take the first match.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

juce::String sceneTemplateName (const juce::File& file)
{
    const auto name = storedText (readPlistFile (file)["name"]);
    return name.isNotEmpty() ? name : file.getFileNameWithoutExtension();
}

juce::StringArray listSceneTemplates (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : sceneTemplateFiles (folder))
        names.add (sceneTemplateName (file));
    return names;
}

void deleteSceneTemplate (const juce::File& folder, const juce::String& name)
{
    for (const auto& file : sceneTemplateFiles (folder))
        if (sceneTemplateName (file) == name)
            removeTemplateFile (file);
}

juce::File sceneTemplateFileFor (const juce::File& folder, const juce::String& name)
{
    // Reusing the file that bears the name makes a replacement overwrite it in place, even if its
    // file name differs from the template name.
    for (const auto& file : sceneTemplateFiles (folder))
        if (sceneTemplateName (file) == name)
            return file;

    auto stem = juce::File::createLegalFileName (name);
    if (stem.isEmpty())
        stem = "Template";

    // Never silently over another template's file (such as "A:B" and "AB"), one still
    // on its way to the disk included.
    const auto taken = [] (const juce::File& f) { return f.exists() || DurableWriter::shared().isWriting (f); };
    auto file = folder.getChildFile (nonTemporaryFileName (stem + sceneTemplateExtension));
    // With "Drums" taken, the next tries are "Drums 2" and "Drums 3"; each candidate is tested
    // before the number goes up.
    for (int n = 2; taken (file); ++n)
        file = folder.getChildFile (nonTemporaryFileName (stem + " " + juce::String (n) + sceneTemplateExtension));

    return file;
}

//==============================================================================
SceneTemplates::SceneTemplates (MixerDocument& document, MixerHost& mixer, DialogPresenter& dialogs, juce::File folder)
    : doc (document), mixerHost (mixer), presenter (dialogs), templateFolder (std::move (folder))
{
}

SceneTemplates::~SceneTemplates() = default;

void SceneTemplates::saveSceneAsTemplate()
{
    DialogPresenter::NameDialog dialog;
    dialog.title = translate ("Save as Template");
    dialog.message = translate ("Template name:");
    dialog.text = doc.activeSceneName ("Template");
    dialog.confirmButton = translate ("Save");
    dialog.cancelButton = translate ("Cancel");

    presenter.askName (dialog, [self = juce::WeakReference<SceneTemplates> (this)] (int result, const juce::String& text)
                       {
                           if (self != nullptr)
                               self->storeTemplateNamed (result, text);
                       });
}

void SceneTemplates::storeTemplateNamed (int result, const juce::String& name)
{
    if (result != 1 || name.isEmpty())
        return;

    // Upper and lower case count as different here, as in the == tests above: "drums" does not ask
    // to replace "Drums".
    if (! listSceneTemplates (templateFolder).contains (name))
    {
        writeSceneTemplate (name);
        return;
    }

    DialogPresenter::Alert alert;
    alert.title = translate ("Replace Template");
    alert.message = translate ("A template named \"{1}\" already exists.\nDo you want to replace it?", name);
    alert.buttons = { translate ("Replace"), translate ("Cancel") };

    // The name is captured by value, since the reference passed in may be gone when the answer
    // comes.
    presenter.showAlert (alert, [self = juce::WeakReference<SceneTemplates> (this), name] (int answer)
                         {
                             if (self != nullptr && answer == 1)
                                 self->writeSceneTemplate (name);
                         });
}

bool SceneTemplates::writeSceneTemplate (const juce::String& name)
{
    auto state = captureMixerState (mixerHost, true);
    // "hardware" stays in the file: applySceneTemplate needs it as the layout to move the strip
    // ports from.
    removeKeys (state, { "audioDevice", "ioNames" });

    auto* root = new juce::DynamicObject();
    root->setProperty ("app", "Ondrel");
    root->setProperty ("version", 1);
    root->setProperty ("name", name);
    root->setProperty ("state", state);

    const auto file = sceneTemplateFileFor (templateFolder, name);
    const auto self = juce::WeakReference<SceneTemplates> (this);
    // Serves both ways to fail: the callback after an unsuccessful write, and the direct call
    // below when the writer does not take the file.
    const auto failed = [self, file] (int error)
    {
        if (self == nullptr)
            return;

        DialogPresenter::Alert alert;
        alert.title = translate ("Save Failed");
        alert.message = withWriteFailureReason (translate ("Could not write \"{1}\".", file.getFileName()), error);
        alert.overWindow = true;
        self->presenter.showAlert (alert, nullptr);
    };

    // The menu lists the folder as it is: the template shows there once it is written.
    int notHanded = 0;
    // The clean-up waits for a successful write, so a failed one leaves the other files of that
    // name in place.
    const bool handed = handPlistFileToWriter (file, juce::var (root), [self, file, name, failed] (bool written, int error)
    {
        if (! written)
        {
            failed (error);
            return;
        }

        // A replaced template leaves no older file bearing its name: replaced, not put
        // in the trash, which holds only what the user deleted.
        if (self != nullptr)
            for (const auto& other : sceneTemplateFiles (self->templateFolder))
                if (other != file && sceneTemplateName (other) == name)
                    other.deleteFile();
    }, &notHanded);

    if (! handed)
        failed (notHanded);
    return handed;
}

bool SceneTemplates::applySceneTemplate (const juce::String& name)
{
    for (const auto& file : sceneTemplateFiles (templateFolder))
    {
        if (sceneTemplateName (file) != name)
            continue;

        auto state = deepCopy (readPlistFile (file)["state"]);
        // Read before the next line removes the key. Without "hardware" in the state, applying it
        // leaves the running devices as they are.
        const auto layout = hardwareSetupFromVar (state["hardware"]);
        removeKeys (state, { "hardware", "audioDevice", "ioNames" });

        applyMixerState (mixerHost, state);

        // Ports move after the strips are in place, and not at all when either layout has no
        // devices or both are equal.
        const auto running = mixerHost.runningHardware();
        if (! layout.devices.empty() && ! running.devices.empty() && layout != running)
            mixerHost.moveStripPorts (layout, running, false);

        return true;
    }

    return false;
}

} // namespace ondrel
