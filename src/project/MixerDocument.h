#pragma once

#include "platform/Clock.h"
#include "project/MixerHost.h"
#include "project/SceneState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace ondrel
{

//==============================================================================
/**
    The open document's scenes and the whole-mixer undo history, over the live mixer of
    a host. The mixer window is one (and its host); tests build one over a fake host.

    Scenes: an ordered list of names with full scene states; one is active, the one the
    live mixer was last recalled from or stored into. A stored state is never changed in
    place, so two scenes may share one. Names need not be unique; lookups by name take
    the first exact match.

    Undo: the mixer does not record its edits. It keeps up to 100 comparison captures
    and finds changes by comparing a capture of the live mixer with the state of the
    current one (the baseline) as their texts would compare (sameSceneStateText); the
    automatic check on the interface timer commits a change once the mixer has stopped
    changing for 500 ms, and operations that must be a step of their own commit at once.
    The history covers the mixer only: never the scene list or the active scene.

    Message thread.
*/
class MixerDocument
{
public:
    /** One scene: its name and its full state (void only while a store fills it). */
    struct Scene
    {
        juce::String name;
        juce::var state;
    };

    static constexpr int maxUndoSteps = 100;
    /** The scene box's first item, "Import from other scene...". */
    static constexpr int importSceneItemId = 9001;
    /** How long a change must stay the same before it becomes an undo step. */
    static constexpr std::uint32_t settleMs = 500;
    /** After a reset, changes that settle by themselves (devices, plug-ins) join the
        first snapshot for this long, until the user's first input of any kind. */
    static constexpr std::uint32_t settlingWindowMs = 12000;

    MixerDocument (MixerHost& mixer, Clock& clock);
    virtual ~MixerDocument() = default;

    //==============================================================================
    // Scenes and the scene box

    /** The live mixer's full capture replaces the active scene's state; the document is
        changed. Nothing with an empty list. The file is not saved, the box not refilled. */
    void storeIntoActiveScene();

    /** Clamps the active index into the list, refills the scene box (the import item,
        then every named scene as index + 1), selects the active scene and enables the
        previous and next buttons by its place. Nothing with an empty list. */
    void refreshSceneList();

    /** The live mixer's comparison capture as text. */
    juce::String liveStateText();

    /** Removes every strip at once and builds the default channels. */
    void resetMixer();

    //==============================================================================
    // Undo

    /** Appends a snapshot (a comparison capture of the live mixer), dropping the redo tail
        and, past 100, the oldest; the snapshot becomes the baseline. Does not mark the
        document changed. */
    void pushUndoSnapshot (juce::var snapshot);
    /** Commits an uncommitted change at once (the document is then changed). */
    void commitIfChanged();
    /** Back to the current snapshot when there is an uncommitted change, else one step back. */
    void undo();
    /** One step forward; nothing at the last step or with an uncommitted change. */
    void redo();
    bool canUndo();
    bool canRedo();
    /** Re-reads the baseline from the live mixer after a snapshot was applied. */
    void refreshUndoBaseline();
    /** A new history holding the live mixer; opens the 12 s settling window. */
    void resetUndoHistory();
    /** The automatic check, run on every third tick of the interface timer. It captures
        the mixer at most once per four times the last capture took (100..5000 ms; at
        least 3000 ms while nothing differs and the user's hand has rested 2.5 s), and at
        once when a strip is added, removed or moved. */
    void autoSnapshotTick();

    /** Whether the settling window after the last reset is still open: within 12 s of it
        and no input of the user since. */
    bool settlingWindowOpen();
    /** Whether the document holds changes of the user that no file holds: committed ones,
        and one the last check saw that is not yet a step (outside the settling window). */
    bool hasUnsavedChanges();

    /** While one lives, a project, a scene or a template is being applied: the live mixer
        is half one state and half another, which no recovery copy may take. */
    class Applying
    {
    public:
        explicit Applying (MixerDocument& documentIn) : document (documentIn) { ++document.applyingDepth; }
        ~Applying() { --document.applyingDepth; }

    private:
        MixerDocument& document;

        JUCE_DECLARE_NON_COPYABLE (Applying)
    };

    /** Whether a project, a scene or a template is being applied (see Applying). */
    bool isApplying() const noexcept { return applyingDepth > 0; }

    /** Before an apply begins to change the document: the changes the user sees now, which
        the apply may lose to a plug-in that hangs or crashes in it, are kept (the recovery
        copy; nothing by default). */
    virtual void keepChangesBeforeApply() {}

    //==============================================================================
    std::vector<Scene> scenes;
    int activeSceneIndex = 0;
    /** The active scene's name (the index held within the list), or `whenNone` without scenes. */
    juce::String activeSceneName (const juce::String& whenNone) const;
    /** Unsaved changes, shown as " *" in the window title. */
    bool documentDirty = false;

    std::vector<juce::var> undoHistory;
    int undoPosition = 0;
    /** The live state that belongs to the snapshot at undoPosition: the snapshot, or the
        mixer as an apply of it left it. */
    juce::var undoBaseline;
    /** The state the last automatic check saw (or the baseline when it was set). */
    juce::var lastSeen;
    /** Millisecond counter when lastSeen last changed; when the check last captured. */
    std::uint32_t lastChangeTime = 0, lastCheckTime = 0;
    /** How many times the live mixer was seen to change (a check that saw it move, an
        undo, a redo, a step pushed by an operation); a commit of what was seen does not
        count. */
    std::uint64_t liveChangeCount = 0;
    std::int64_t lastStripListHash = 0;
    /** How long the last check's capture and comparisons took. */
    double lastSerialiseMs = 0.0;
    bool lastCheckDiffered = false;
    /** Millisecond counter at which the settling window closes. */
    std::uint32_t undoMergeDeadline = 0;
    /** Wall-clock milliseconds of the last reset. */
    std::int64_t undoResetTime = 0;

private:
    int applyingDepth = 0;

    /** pushUndoSnapshot without counting a change (one the check saw already). */
    void appendSnapshot (juce::var snapshot);
    /** Whether a capture of the live mixer differs from the baseline (an uncommitted change). */
    bool liveDiffersFromBaseline();
    /** The strip list's identity: any added, removed or reordered strip changes it. */
    std::int64_t stripListHash();
    void applySnapshot (int position);
    /** Enables the toolbar's Undo and Redo buttons, touching only those that change. */
    void showUndoButtons (bool uncommitted);

    MixerHost& mixerHost;
    Clock& documentClock;
};

/** Opens a document file (until documents are read, it only becomes the open one). */
void openSession (MixerHost& mixer, const juce::File& file);

} // namespace ondrel
