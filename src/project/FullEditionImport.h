#pragma once

#include "project/DialogPresenter.h"
#include "project/MixerDocument.h"
#include "project/MixerHost.h"
#include "project/ProjectDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace ondrel
{

//==============================================================================
namespace OndrelImport
{
    /** What the import needs to know of a built-in effect type to find the key-source
        ids among its stored values. */
    struct EffectInfo
    {
        int numParams = 0;            ///< stored parameter values before the seven extra key sources
        int keyParamIndex = -1;       ///< index of the "Key Source" parameter, -1 without one
        int numExtraKeySources = 2;   ///< how many of the seven extra key sources the effect uses
    };

    /** (built-in effect type id) -> its facts. */
    using EffectInfoFunction = std::function<EffectInfo (int typeId)>;
} // namespace OndrelImport

/** A strip entry of a full-edition scene that the import keeps, with its place in the
    scene's "strips" array. */
struct FullEditionStrip
{
    juce::var entry;
    int position = 0;
};

/** The imported strips of one scene: (channel type, index) -> the last entry bearing it. */
using FullEditionStripTable = std::map<std::pair<int, int>, FullEditionStrip>;

/** The scenes made of a full-edition document and the one to apply. */
struct FullEditionScenes
{
    std::vector<MixerDocument::Scene> scenes;
    int activeIndex = 0;
};

//==============================================================================
/** The table of a scene's "strips": every entry naming a channel type 0..4 and an index of
    1 or more, a later entry with the same key replacing an earlier one. */
FullEditionStripTable fullEditionStripTable (const juce::var& strips);

/** A stored key-source id as this program reads it: 0 and below (own input, none) and
    buses from 5001 up stay, bus 5000 becomes the own input (0), and a strip that the
    table does not hold becomes the own input too. */
int remapFullEditionKeySource (const FullEditionStripTable& table, int id);

/** A new entry made of a full-edition strip entry: no group, no stack keys, and the
    key-source ids stored with its inserts remapped. The entry itself is not changed. An
    empty effect-info function leaves the values of built-in effects as they are. */
juce::var importFullEditionStrip (const juce::var& entry, const FullEditionStripTable& table,
                                  const OndrelImport::EffectInfoFunction& effectInfo);

/** One scene per document scene whose "state" holds a "strips" array, each a copy of the
    base state with the scene's strips (the base's when none can be imported) and its
    "tempo", "ioNames" and "hardware". The active index is that of the scene built from
    the document's "activeScene", or the next one built after it, or the last one.
    Nothing for a document without scenes or a base state that is no object. */
FullEditionScenes importFullEditionChannels (const juce::var& document, const juce::var& baseState,
                                             const OndrelImport::EffectInfoFunction& effectInfo);

/** The facts of a built-in effect type, read from an effect made for the purpose and
    destroyed at once; the defaults (0, -1, 2) for a type that makes no effect and for
    hosted plug-in ids, for which nothing is made. Message thread. */
OndrelImport::EffectInfo builtInEffectInfo (int typeId);

//==============================================================================
/**
    Imports a project file of the full edition (".ondrel") as a new untitled project:
    asks about unsaved changes, shows the chooser, reads the file and puts its scenes in
    place of the open ones. A file that gives no scene changes nothing and says why.
    Every continuation holds a weak reference and does nothing when the import object
    is gone. Message thread.
*/
class FullEditionImport
{
public:
    FullEditionImport (MixerDocument& document, MixerHost& mixer, ProjectDocument& project, ProjectHost& host,
                       DialogPresenter& dialogs, juce::File& currentFile,
                       OndrelImport::EffectInfoFunction effectInfo = builtInEffectInfo);
    ~FullEditionImport();

    static constexpr const char* filePattern = "*.ondrel";

    /** Asks about unsaved changes, then shows the chooser of full-edition files. */
    void importFromOndrel();
    /** Imports the chosen file; nothing for an empty path, a folder or a missing file. */
    void importFullEditionFile (const juce::File& chosen);

private:
    void showFailure (const juce::File& file, const char* reason);

    MixerDocument& document;
    MixerHost& mixer;
    ProjectDocument& project;
    ProjectHost& host;
    DialogPresenter& dialogs;
    juce::File& documentFile;
    OndrelImport::EffectInfoFunction effectInfo;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FullEditionImport)
};

} // namespace ondrel
