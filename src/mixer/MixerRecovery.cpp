// The recovery copy of the open document: the interface timer's check that takes the
// state for it, its writing when the program is ended from outside, its deletion once
// nothing is unsaved, the start that opens what it holds, and the end without a display.

#include "mixer/MainComponent.h"

#include "core/Translation.h"
#include "engine/RoutingIds.h"
#include "platform/DurableWriter.h"
#include "platform/FileEntries.h"
#include "ui/Announce.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace ondrel
{
namespace
{
/** The recovery document of the live mixer: every scene, the live mixer in the active one
    (as a save stores it), the pad bank, the project's path. The document is left as it is. */
juce::var recoveryDocumentOfMixer (MainComponent& mixer)
{
    auto scenes = mixer.scenes;
    if (! scenes.empty())
        scenes[(size_t) juce::jlimit (0, (int) scenes.size() - 1, mixer.activeSceneIndex)].state = captureMixerState (mixer, true);

    return recoveryDocumentOf (scenes, mixer.activeSceneIndex, mixer.padBankRecord(), mixer.currentFile);
}

/** Whether the copy's project was saved after the copy was kept (by another copy of the
    program): the project then holds the newer work, and the copy does not open. */
bool projectSavedAfter (const RecoveredDocument& recovered, const juce::File& copy)
{
    const auto& project = recovered.project;
    return project != juce::File() && project.existsAsFile()
           && project.getLastModificationTime() > copy.getLastModificationTime();
}

void mixSignature (std::uint64_t& signature, std::uint64_t value)
{
    signature = (signature ^ value) * 1099511628211ull;
}
} // namespace

//==============================================================================
std::uint64_t MainComponent::documentSignature() const
{
    // The live mixer's changes as the undo check saw them, not its commits: a change is
    // taken a quiet time after it was seen, not after the step it became.
    std::uint64_t signature = 14695981039346656037ull;
    mixSignature (signature, liveChangeCount);
    mixSignature (signature, (std::uint64_t) activeSceneIndex);
    for (const auto& scene : scenes)
    {
        mixSignature (signature, (std::uint64_t) scene.name.hashCode64());
        mixSignature (signature, (std::uint64_t) (std::uintptr_t) scene.state.getObject());
    }
    mixSignature (signature, (std::uint64_t) currentFile.getFullPathName().hashCode64());
    return signature;
}

void MainComponent::recoveryTick()
{
    // Inside an apply (a project opening in steps) the mixer is no one's.
    if (recoveryWriter == nullptr || isApplying())
        return;

    if (! hasUnsavedChanges())
    {
        if (recoveryWriter->holdsState())
            discardRecovery();
        return;
    }

    const auto signature = documentSignature();
    const auto now = clock.millisecondCounter();
    if (! recoverySchedule.shouldCapture (now, signature))
    {
        offerRecovery (signature, now);
        return;
    }

    // What the check saw last stands for the live mixer the copy holds.
    takeRecovery (signature, lastSeen);
}

void MainComponent::takeRecovery (std::uint64_t signature, juce::var live)
{
    recoveryWriter->submit (recoveryDocumentOfMixer (*this));
    recoverySchedule.captured (signature);
    recoveryLive = std::move (live);
    offered = false;
}

void MainComponent::offerRecovery (std::uint64_t signature, std::uint32_t now)
{
    // A change still waiting for its quiet time: a plug-in that crashes now would take it
    // with the process, so the writer keeps it for the fatal signal's handler to write.
    if (recoverySchedule.holds (signature) || (offered && signature == offeredSignature)
        || (offered && now - offeredAt < offerIntervalMs))
        return;

    recoveryWriter->offer (recoveryDocumentOfMixer (*this));
    offered = true;
    offeredSignature = signature;
    offeredAt = now;
}

void MainComponent::keepChangesBeforePluginCall()
{
    // Inside an apply the mixer is half one state and half another: the batch took the
    // copy before it began.
    if (recoveryWriter == nullptr || keepingChanges || routingBatchDepth() > 0 || isApplying())
        return;

    const juce::ScopedValueSetter<bool> keeping (keepingChanges, true);
    const auto signature = documentSignature();

    // The live mixer, not what the last check saw: the slot whose plug-in is called was
    // changed by a road no watch may have seen (a key the search took, a plug-in's own
    // window), and it is always in what is kept.
    auto live = captureMixerState (*this, false);
    if (! documentDirty && sameSceneStateText (live, undoBaseline))
        return;

    if (recoverySchedule.holds (signature) && ! recoveryLive.isVoid() && sameSceneStateText (live, recoveryLive))
        return;

    takeRecovery (signature, std::move (live));
}

bool MainComponent::writeRecoveryNow()
{
    if (recoveryWriter == nullptr)
        return false;

    // A change the undo timer has not committed yet is unsaved too.
    commitIfChanged();
    if (! documentDirty)
    {
        discardRecovery();
        return true;
    }

    return writeRecoveryDocument (recoveryDocumentOfMixer (*this));
}

void MainComponent::keepChangesForTheEnd()
{
    if (recoveryWriter == nullptr)
        return;

    // A change the undo timer has not committed yet is unsaved too.
    commitIfChanged();
    if (! documentDirty)
    {
        discardRecovery();
        return;
    }

    recoverySchedule.captured (documentSignature());
    recoveryLive = lastSeen;
    offered = false;
    recoveryWriter->submit (recoveryDocumentOfMixer (*this));
}

bool MainComponent::writeRecoveryDocument (juce::var document)
{
    recoverySchedule.captured (documentSignature());
    recoveryLive = lastSeen;
    return recoveryWriter->writeNow (std::move (document));
}

void MainComponent::quitWhileSaving (const ProjectDocument::SaveOnItsWay& save)
{
    if (recoveryWriter != nullptr)
    {
        // What the save writes is kept until the file holds it, noted as a save that has
        // not finished; the end waits for both no longer than the exit watchdog lets it.
        auto document = recoveryDocumentOfMixer (*this);
        document.getDynamicObject()->setProperty (unfinishedSaveKey, save.file.getFullPathName());
        recoverySchedule.captured (documentSignature());
        recoveryLive = lastSeen;
        offered = false;
        recoveryWriter->submit (std::move (document));
        saveToSettle = save;
    }

    endOnceWritten();
}

juce::StringArray MainComponent::unwrittenAtEnd() const
{
    juce::StringArray lines;
    for (const auto& path : DurableWriter::shared().pendingFiles())
        lines.add ("the save of \"" + path + "\" did not finish before the program ended; the file is as it was before it.");

    if (recoveryWriter != nullptr && ! recoveryWriter->holdsAllSubmitted())
        lines.add ("the unsaved changes could not be written to \"" + recoveryWriter->file().getFullPathName()
                   + "\" before the program ended.");
    return lines;
}

void MainComponent::endOnceWritten()
{
    if (isEnding())
        return;

    // The watchdog counts from here: the wait ends a little before it, so that the rest of
    // the end runs and says what it left.
    const int limitMs = endBegins ? endBegins() : endLimitMs;

    // The copy written without its syncs when its own write is still held near the end.
    auto unsynced = std::make_shared<std::shared_ptr<std::atomic<int>>>();
    const auto copyHeld = [this, unsynced]
    {
        return recoveryWriter == nullptr || recoveryWriter->holdsAllSubmitted()
               || (*unsynced != nullptr && (*unsynced)->load() == 1);
    };

    const auto report = [this, unsynced]
    {
        auto lines = unwrittenAtEnd();
        if (*unsynced != nullptr && (*unsynced)->load() == 1)
            lines.removeString ("the unsaved changes could not be written to \"" + recoveryWriter->file().getFullPathName()
                                + "\" before the program ended.");
        if (reportUnwritten)
            reportUnwritten (lines);
        else
            for (const auto& line : lines)
                std::cerr << "Ondrel Quen: " << line << std::endl;
    };

    EndingWrites::Steps steps;
    steps.done = [this, copyHeld]
    {
        if (! copyHeld())
            return false;

        // The copy holds the save's content: it goes after the save, in the file writer's
        // order, once the file holds it (the end waits for that writer after the window).
        if (saveToSettle.file != juce::File() && recoveryWriter != nullptr)
            DurableWriter::shared().run ([outcome = saveToSettle.outcome, copy = recoveryWriter->file()]
            {
                if (outcome != nullptr && outcome->load() == 1)
                    copy.deleteFile();
                return true;
            });
        saveToSettle = {};
        return true;
    };
    steps.late = [this, unsynced]
    {
        if (recoveryWriter != nullptr && ! recoveryWriter->holdsAllSubmitted())
            *unsynced = recoveryWriter->writeUnsyncedAtEnd();
    };
    steps.timedOut = [unsynced, report]
    {
        if (*unsynced == nullptr)
            report();
    };
    steps.finish = [this, unsynced, report]
    {
        // Ended by the copy written without its syncs: the disk holds the rest too, and
        // what it holds of it is said now, while the rest of the end may not get to it.
        if (*unsynced != nullptr)
            report();
        if (quitAction)
            quitAction();
    };

    endingWrites = std::make_unique<EndingWrites> (std::move (steps), juce::jmax (0, limitMs - endLeadMs));
    if (endingWrites->checkNow())
        return;

    // A write is still under way: the window says so and takes no input meanwhile.
    addAndMakeVisible (*endingWrites);
    endingWrites->setBounds (getLocalBounds());
    endingWrites->toFront (false);
    if (isShowing())
        endingWrites->grabKeyboardFocus();
    announce (translate ("Saving..."));
}

void MainComponent::discardRecovery()
{
    recoverySchedule.forget();
    recoveryLive = juce::var();
    offered = false;
    if (recoveryWriter != nullptr)
        recoveryWriter->discard();
}

bool MainComponent::recoveryCopyWillOpen() const
{
    if (recoveryWriter == nullptr)
        return false;

    const auto& file = recoveryWriter->file();
    const auto recovered = readRecoveryFile (file);
    if (recovered.status != RecoveredDocument::Status::ok)
        return false;

    return ! projectSavedAfter (recovered, file);
}

bool MainComponent::openRecoveredDocument()
{
    if (recoveryWriter == nullptr)
        return false;

    const auto& file = recoveryWriter->file();
    auto recovered = readRecoveryFile (file);
    if (recovered.status == RecoveredDocument::Status::none)
        return false;

    if (recovered.status == RecoveredDocument::Status::damaged)
    {
        // The work is kept where the next copy does not write, and the user is told once,
        // when the mixer is on the screen, where it is.
        const auto kept = setRecoveryAside (file);
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this), kept]
        {
            if (safe == nullptr)
                return;

            DialogPresenter::Alert alert;
            alert.icon = juce::MessageBoxIconType::WarningIcon;
            alert.title = translate ("Unsaved Changes");
            alert.message = kept != juce::File()
                                ? translate ("Unsaved changes from the last session could not be read; they were kept as {1}.",
                                             kept.getFullPathName())
                                : translate ("Unsaved changes from the last session could not be read.");
            alert.overWindow = true;
            safe->dialogs().showAlert (alert, nullptr);
        });
        return false;
    }

    // The project saved after the changes were kept holds the newer work.
    const auto project = recovered.project;
    if (projectSavedAfter (recovered, file))
    {
        std::cerr << "Ondrel Quen: the unsaved changes of the last session are older than \""
                  << project.getFullPathName() << "\", which opens as it was saved." << std::endl;
        file.deleteFile();
        return false;
    }

    {
        const Applying applying (*this);
        scenes = std::move (recovered.contents.scenes);
        activeSceneIndex = recovered.contents.activeScene;
        applyMixerState (*this, scenes[(size_t) activeSceneIndex].state);
        if (! recovered.contents.samplePads.isVoid())
            loadPadBank (recovered.contents.samplePads);
    }

    currentFile = project;
    startupDocument = project;
    if (project != juce::File())
        removeStaleTemporaries (project);

    resetUndoHistory();
    documentDirty = true;
    refreshSceneList();
    showDocumentTitle();
    recoveredAtStart = true;

    // A restart after a hang says it in its own box, the start after a crash in its question.
    if (restartedAfterHangOf.isNotEmpty() || recoverySaidAtStart)
        return true;

    // Said once, when the mixer is on the screen.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this), unfinished = recovered.unfinishedSave]
    {
        if (safe == nullptr)
            return;

        DialogPresenter::Alert alert;
        alert.icon = juce::MessageBoxIconType::InfoIcon;
        alert.title = translate ("Unsaved Changes");
        alert.message = unfinished != juce::File()
                            ? translate ("The last save of \"{1}\" did not finish before the program ended. Its changes were recovered; save them again.",
                                         unfinished.getFileName())
                            : translate ("Unsaved changes from the last session were recovered.");
        alert.overWindow = true;
        safe->dialogs().showAlert (alert, nullptr);
    });
    return true;
}

//==============================================================================
void MainComponent::endWithoutDisplay()
{
    // The unsaved changes first: nothing after this needs to succeed for them.
    writeRecoveryNow();

    saveAudioDeviceState();
    saveWhatWaits();

    // No block enters the engine from here on; the take gets what the device left.
    deviceManager.closeAudioDevice();
    if (auto* window = dynamic_cast<RecorderUi::Window*> (recorderWindow.get()))
        window->content().finishTakeQuietly();

    while (savesWriting->load() > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

} // namespace ondrel
