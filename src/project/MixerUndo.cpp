// The whole-mixer undo history of the document: snapshots, the baseline and the
// automatic check that turns a settled change into a step.

#include "project/MixerDocument.h"

#include <algorithm>

namespace ondrel
{

void MixerDocument::pushUndoSnapshot (juce::var snapshot)
{
    ++liveChangeCount;
    appendSnapshot (std::move (snapshot));
}

void MixerDocument::appendSnapshot (juce::var snapshot)
{
    if (undoHistory.size() > (size_t) undoPosition + 1)
        undoHistory.resize ((size_t) undoPosition + 1);

    undoHistory.push_back (std::move (snapshot));

    if (undoHistory.size() > (size_t) maxUndoSteps)
        undoHistory.erase (undoHistory.begin());

    undoPosition = (int) undoHistory.size() - 1;
    lastSeen = undoHistory.back();
    undoBaseline = undoHistory.back();
    showUndoButtons (false);
}

void MixerDocument::commitIfChanged()
{
    auto snapshot = captureMixerState (mixerHost, false);
    if (sameSceneStateText (snapshot, undoBaseline))
        return;

    // A change the automatic check saw already was counted then.
    if (! sameSceneStateText (snapshot, lastSeen))
        ++liveChangeCount;

    appendSnapshot (std::move (snapshot));
    documentDirty = true;
}

void MixerDocument::undo()
{
    if (undoHistory.empty())
        return;

    if (liveDiffersFromBaseline())
    {
        // The uncommitted change is dropped; the position stays.
        applySnapshot (undoPosition);
    }
    else
    {
        if (undoPosition <= 0)
            return;

        applySnapshot (undoPosition - 1);
    }

    refreshUndoBaseline();
}

void MixerDocument::redo()
{
    if (! canRedo())
        return;

    applySnapshot (undoPosition + 1);
    refreshUndoBaseline();
}

bool MixerDocument::canUndo()
{
    return undoPosition > 0 || liveDiffersFromBaseline();
}

bool MixerDocument::canRedo()
{
    return (size_t) undoPosition + 1 < undoHistory.size() && ! liveDiffersFromBaseline();
}

void MixerDocument::refreshUndoBaseline()
{
    // What the apply made of the snapshot is the baseline, so a difference between the
    // recorded state and the mixer afterwards is not taken for an edit.
    const auto live = captureMixerState (mixerHost, false);
    lastSeen = live;
    undoBaseline = live;
    documentDirty = true;
    ++liveChangeCount;
    showUndoButtons (false);
    mixerHost.showDocumentTitle();
    refreshSceneList();
}

void MixerDocument::resetUndoHistory()
{
    undoHistory.clear();
    undoHistory.push_back (captureMixerState (mixerHost, false));
    undoPosition = 0;
    lastSeen = undoHistory.back();
    undoBaseline = undoHistory.back();

    undoResetTime = documentClock.currentTimeMillis();
    undoMergeDeadline = documentClock.millisecondCounter() + settlingWindowMs;
    showUndoButtons (false);
}

void MixerDocument::autoSnapshotTick()
{
    const auto hash = stripListHash();
    const std::uint32_t now = documentClock.millisecondCounter();
    const std::int64_t idleMs = documentClock.currentTimeMillis() - mixerHost.lastUserInputMillis();

    // The check costs one capture of the mixer: the dearer it is, the rarer it runs, and
    // rarer still while the user's hand rests and nothing is pending.
    double interval = juce::jlimit (100.0, 5000.0, 4.0 * lastSerialiseMs);
    if (idleMs >= 2500 && ! lastCheckDiffered)
        interval = std::max (interval, 3000.0);

    if (hash == lastStripListHash && (double) (std::uint32_t) (now - lastCheckTime) < interval)
        return;

    lastStripListHash = hash;
    lastCheckTime = now;

    // Strips that stayed as they were keep their entries from one capture to the next, so
    // the comparisons pass over them at once.
    const double start = documentClock.millisecondCounterHiRes();
    auto snapshot = captureMixerState (mixerHost, false);
    const bool differs = ! sameSceneStateText (snapshot, undoBaseline);
    const bool moved = differs && ! sameSceneStateText (snapshot, lastSeen);
    lastSerialiseMs = documentClock.millisecondCounterHiRes() - start;

    lastCheckDiffered = differs;
    showUndoButtons (differs);

    if (! differs)
    {
        lastSeen = std::move (snapshot);
        return;
    }

    if (moved)
    {
        lastSeen = std::move (snapshot);
        lastChangeTime = documentClock.millisecondCounter();
        ++liveChangeCount;
        return;
    }

    const std::uint32_t counter = documentClock.millisecondCounter();
    if ((std::uint32_t) (counter - lastChangeTime) < settleMs)
        return;

    // Inside the settling window after a reset, with no input of the user since (a mouse
    // press, the wheel, a key, MIDI, a command), the change joins the current snapshot:
    // no step, nothing unsaved.
    if (! undoHistory.empty() && settlingWindowOpen())
    {
        undoHistory[(size_t) undoPosition] = snapshot;
        lastSeen = snapshot;
        undoBaseline = std::move (snapshot);
        showUndoButtons (false);
        return;
    }

    appendSnapshot (std::move (snapshot));
    documentDirty = true;
}

bool MixerDocument::settlingWindowOpen()
{
    return (std::int32_t) (undoMergeDeadline - documentClock.millisecondCounter()) > 0
           && mixerHost.lastUserInputMillis() < undoResetTime;
}

bool MixerDocument::hasUnsavedChanges()
{
    return documentDirty || (lastCheckDiffered && ! settlingWindowOpen());
}

//==============================================================================
bool MixerDocument::liveDiffersFromBaseline()
{
    return ! sameSceneStateText (captureMixerState (mixerHost, false), undoBaseline);
}

std::int64_t MixerDocument::stripListHash()
{
    const auto strips = mixerHost.liveStrips();
    auto h = (std::uint64_t) strips.size();

    for (auto* strip : strips)
        h = h * 31u + mixerHost.stripSerial (strip);

    return (std::int64_t) h;
}

void MixerDocument::applySnapshot (int position)
{
    undoPosition = juce::jlimit (0, (int) undoHistory.size() - 1, position);
    applyMixerState (mixerHost, undoHistory[(size_t) undoPosition]);
}

void MixerDocument::showUndoButtons (bool uncommitted)
{
    const bool undoEnabled = undoPosition > 0 || uncommitted;
    const bool redoEnabled = (size_t) undoPosition + 1 < undoHistory.size() && ! uncommitted;

    auto& undoButton = mixerHost.undoToolbarButton();
    auto& redoButton = mixerHost.redoToolbarButton();

    if (undoButton.isEnabled() != undoEnabled)
        undoButton.setEnabled (undoEnabled);

    if (redoButton.isEnabled() != redoEnabled)
        redoButton.setEnabled (redoEnabled);
}

} // namespace ondrel
