// Reading the project files of the full edition: their scenes become the scenes of a new
// untitled project, their strips keep their types and indices, and the key-source ids
// stored with the inserts are rewritten for the strips that came along.

#include "project/FullEditionImport.h"

#include "core/PropertyList.h"
#include "core/SafeNumbers.h"
#include "core/XmlParseGuard.h"
#include "effects/framework/EffectRegistry.h"
#include "platform/FileReading.h"
#include "project/SceneState.h"
#include "strip/state/StripEntry.h"

#include <cmath>
#include <limits>

namespace ondrel
{
namespace
{
constexpr int insertSlots = 4;
constexpr int firstBusKeySource = 5000;
constexpr int keySourceNone = -1;

/** The seven extra key-source ids that follow an effect's parameters. */
constexpr int storedExtraKeySources = InsertEffect::numExtraKeySources;

/** A stored number rounded to the nearest whole number within the int range; `otherwise`
    for one that is not finite. Files from outside may hold any number. */
int wholeNumber (const juce::var& value, int otherwise)
{
    const auto number = (double) value;
    if (! std::isfinite (number))
        return otherwise;

    const auto held = juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
    return (int) std::llround (held);
}

/** A hosted plug-in stores one value, its main key source, before the extra ones. */
OndrelImport::EffectInfo hostedPluginInfo()
{
    return { 1, 0, 2 };
}

/** Rewrites one stored key-source id in place, as an integer. */
void remapStoredKeySource (juce::var& value, const FullEditionStripTable& table)
{
    value = remapFullEditionKeySource (table, wholeNumber (value, keySourceNone));
}

void remapInsertKeySources (juce::Array<juce::var>& values, const OndrelImport::EffectInfo& info, const FullEditionStripTable& table)
{
    if (info.keyParamIndex < 0 || info.keyParamIndex >= values.size())
        return;

    remapStoredKeySource (values.getReference (info.keyParamIndex), table);

    // Only a list of the full length ends with the extra key sources.
    if (values.size() != info.numParams + storedExtraKeySources)
        return;

    for (int y = 0; y < storedExtraKeySources; ++y)
    {
        auto& value = values.getReference (info.numParams + y);
        if (y < info.numExtraKeySources)
            remapStoredKeySource (value, table);
        else
            value = (double) keySourceNone;
    }
}

void remapInsertsOf (juce::var& settings, const FullEditionStripTable& table, const OndrelImport::EffectInfoFunction& effectInfo)
{
    const auto* ids = settings["insertId"].getArray();
    auto* params = settings["insertParams"].getArray();
    if (ids == nullptr || params == nullptr)
        return;

    const int slots = juce::jmin (insertSlots, ids->size(), params->size());
    for (int i = 0; i < slots; ++i)
    {
        auto* values = params->getReference (i).getArray();
        const int typeId = wholeNumber (ids->getReference (i), 0);
        if (values == nullptr || values->isEmpty() || typeId <= EffectTypeId::empty)
            continue;

        if (typeId >= EffectTypeId::firstPlugin)
            remapInsertKeySources (*values, hostedPluginInfo(), table);
        else if (effectInfo)
            remapInsertKeySources (*values, effectInfo (typeId), table);
    }
}

/** Whether a scene element of the document can become a scene. */
bool isImportableScene (const juce::var& scene)
{
    const auto state = scene.getDynamicObject() != nullptr ? scene["state"] : juce::var();
    return state.getDynamicObject() != nullptr && state["strips"].isArray();
}

/** Why a document read from a file gives no scene, or ok when it gives at least one. */
ProjectFileContents::Status documentStatus (const juce::var& root)
{
    const auto* scenes = root.getDynamicObject() != nullptr ? root["scenes"].getArray() : nullptr;
    if (scenes == nullptr || scenes->isEmpty())
        return ProjectFileContents::Status::notProject;

    for (const auto& scene : *scenes)
        if (isImportableScene (scene))
            return ProjectFileContents::Status::ok;

    return ProjectFileContents::Status::noUsableScene;
}

/** Tells a file that cannot be read at all (a pipe, a device, one too large to read, one
    without read access) from one that holds no property list. */
bool fileCanBeRead (const juce::File& file)
{
    juce::MemoryBlock data;
    return readRegularFile (file, XmlLimits().maxFileBytes, data) == FileReadResult::ok;
}
} // namespace

//==============================================================================
FullEditionStripTable fullEditionStripTable (const juce::var& strips)
{
    FullEditionStripTable table;
    if (const auto* list = strips.getArray())
    {
        for (int position = 0; position < list->size(); ++position)
        {
            const auto& entry = list->getReference (position);
            int type = 0, index = 0;
            if (readStripRef (entry, type, index))
                table[{ type, index }] = { entry, position };
        }
    }
    return table;
}

int remapFullEditionKeySource (const FullEditionStripTable& table, int id)
{
    if (id <= 0 || id > firstBusKeySource)
        return id;

    if (id == firstBusKeySource)
        return 0;

    const std::pair<int, int> key { (id - 1) / 100, (id - 1) % 100 };
    return table.count (key) != 0 ? id : 0;
}

juce::var importFullEditionStrip (const juce::var& entry, const FullEditionStripTable& table,
                                  const OndrelImport::EffectInfoFunction& effectInfo)
{
    auto result = entry.clone();
    auto* object = result.getDynamicObject();
    if (object == nullptr)
        return result;

    // The scene's channel groups are the base state's, and stacks are not carried over.
    object->setProperty ("group", 0);
    for (const char* key : { "stackOf", "stackHead", "stackCollapsed", "stackPrevOut" })
        object->removeProperty (key);

    auto settings = object->getProperty ("settings");
    if (settings.getDynamicObject() != nullptr)
        remapInsertsOf (settings, table, effectInfo);

    return result;
}

FullEditionScenes importFullEditionChannels (const juce::var& document, const juce::var& baseState,
                                             const OndrelImport::EffectInfoFunction& effectInfo)
{
    FullEditionScenes result;

    const auto* scenes = document.getDynamicObject() != nullptr ? document["scenes"].getArray() : nullptr;
    if (scenes == nullptr || scenes->isEmpty() || baseState.getDynamicObject() == nullptr)
        return result;

    // "activeScene" counts the document's scenes, skipped ones included.
    const int activeInDocument = juce::jlimit (0, scenes->size() - 1, wholeNumber (document.getProperty ("activeScene", 0), 0));
    int active = -1;

    for (int sceneIndex = 0; sceneIndex < scenes->size(); ++sceneIndex)
    {
        const auto& scene = scenes->getReference (sceneIndex);
        if (! isImportableScene (scene))
            continue;

        const auto sceneState = scene["state"];
        const auto strips = sceneState["strips"];
        const auto table = fullEditionStripTable (strips);

        auto state = baseState.clone();
        auto* stateObject = state.getDynamicObject();

        if (! table.empty())
        {
            // Each key once, at the place of the entry the table keeps for it.
            juce::Array<juce::var> imported;
            const auto& list = *strips.getArray();
            for (int position = 0; position < list.size(); ++position)
            {
                int type = 0, index = 0;
                if (! readStripRef (list.getReference (position), type, index))
                    continue;

                const auto& kept = table.at ({ type, index });
                if (kept.position == position)
                    imported.add (importFullEditionStrip (kept.entry, table, effectInfo));
            }
            stateObject->setProperty ("strips", imported);
        }

        for (const char* key : { "tempo", "ioNames", "hardware" })
            if (sceneState.hasProperty (key))
                stateObject->setProperty (key, sceneState[key].clone());

        if (active < 0 && sceneIndex >= activeInDocument)
            active = (int) result.scenes.size();

        const auto name = storedText (scene["name"], "Scene");
        result.scenes.push_back ({ name, state });
    }

    result.activeIndex = active >= 0 ? active : juce::jmax (0, (int) result.scenes.size() - 1);
    return result;
}

OndrelImport::EffectInfo builtInEffectInfo (int typeId)
{
    OndrelImport::EffectInfo info;
    if (typeId >= EffectTypeId::firstPlugin)
        return info;

    if (const auto effect = createEffect (typeId))
    {
        info.numParams = effect->numParams();
        info.keyParamIndex = effect->keyParamIndex();
        info.numExtraKeySources = effect->extraKeySourceCount();
    }
    return info;
}

//==============================================================================
FullEditionImport::FullEditionImport (MixerDocument& doc, MixerHost& live, ProjectDocument& projectDocument, ProjectHost& projectHost,
                                      DialogPresenter& presenter, juce::File& currentFile,
                                      OndrelImport::EffectInfoFunction effectFacts)
    : document (doc), mixer (live), project (projectDocument), host (projectHost), dialogs (presenter),
      documentFile (currentFile), effectInfo (std::move (effectFacts))
{
}

FullEditionImport::~FullEditionImport()
{
    masterReference.clear();
}

void FullEditionImport::importFromOndrel()
{
    juce::WeakReference<FullEditionImport> safe (this);
    project.confirmUnsaved ([safe]
    {
        if (safe == nullptr)
            return;

        safe->dialogs.chooseFile ({ "Import a Ondrel file", safe->host.documentsFolder(), filePattern, false },
                                  [safe] (const juce::File& chosen)
        {
            if (safe != nullptr)
                safe->importFullEditionFile (chosen);
        });
    });
}

void FullEditionImport::importFullEditionFile (const juce::File& chosen)
{
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return;

    const auto root = readPlistFile (chosen);

    // Checked before the live mixer is reset, so that a file that gives no scene loses nothing.
    auto status = documentStatus (root);
    if (status != ProjectFileContents::Status::ok)
    {
        if (root.isVoid() && ! fileCanBeRead (chosen))
            status = ProjectFileContents::Status::unreadable;

        showFailure (chosen, projectFileProblem (status));
        return;
    }

    document.resetMixer();
    auto built = importFullEditionChannels (root, captureMixerState (mixer, true), effectInfo);

    // The check above makes a scene of every importable scene element.
    jassert (! built.scenes.empty());
    if (built.scenes.empty())
        return;

    const auto count = (int) built.scenes.size();
    const MixerDocument::Applying applying (document);
    document.scenes = std::move (built.scenes);
    document.activeSceneIndex = built.activeIndex;
    applyMixerState (mixer, document.scenes[(size_t) document.activeSceneIndex].state);

    if (root.hasProperty ("samplePads"))
        mixer.loadPadBank (root["samplePads"]);

    documentFile = juce::File();
    document.resetUndoHistory();
    document.documentDirty = true;
    document.refreshSceneList();
    mixer.showDocumentTitle();

    DialogPresenter::Alert alert;
    alert.icon = juce::MessageBoxIconType::InfoIcon;
    alert.title = "Import from Ondrel";
    alert.message = juce::String (count) + (count == 1 ? " scene" : " scenes") + " imported from \"" + chosen.getFileName() + "\"";
    dialogs.showAlert (alert, nullptr);
}

void FullEditionImport::showFailure (const juce::File& file, const char* reason)
{
    DialogPresenter::Alert alert;
    alert.title = "Import failed";
    alert.message = "\"" + file.getFileName() + "\" is not a Ondrel file.\n" + reason;
    dialogs.showAlert (alert, nullptr);
}

} // namespace ondrel
